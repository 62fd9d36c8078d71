// The run variables that the stages share.
#pragma once

#include <cstdint>

// The decimals a run may ask for.
inline constexpr uint32_t FEWEST_DIGITS = 8;
inline constexpr uint32_t MOST_DIGITS = 157822;  // the largest count whose GOOGOL fits 64 KB

extern uint32_t DIGITS;     // decimals asked for (or of a trial computation)
extern uint16_t GOOGOLLEN;  // words of every work GOOGOL of the last computation
extern uint32_t TICK;       // a tick reading, then the elapsed ticks of the last computation
extern uint16_t HANDLE;     // the digit channel: 1 (standard output) or the created file
extern uint16_t DECPTR;     // digits written in the current group, 0 to 5
extern uint16_t COLPTR;     // groups closed on the current line, 0 to 9
extern uint16_t PSP;        // segment of the program segment prefix

// The values the program image starts with.
void reset_run_variables();
