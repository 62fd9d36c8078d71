/*
 * Defines the variables the stages share and the function that gives them their starting values.
 */
#include "core/runvars.h"

#include "platform/platform.h"

uint32_t DIGITS;
uint16_t GOOGOLLEN;
uint32_t TICK;
uint16_t HANDLE;
uint16_t DECPTR;
uint16_t COLPTR;
uint16_t PSP;

void reset_run_variables() {
    DIGITS = 0;
    GOOGOLLEN = 0;
    TICK = 0;
    // The one nonzero start; before this call static initialisation leaves HANDLE at 0.
    HANDLE = platform::STDOUT_HANDLE;
    DECPTR = 0;
    COLPTR = 0;
    PSP = 0;
}
