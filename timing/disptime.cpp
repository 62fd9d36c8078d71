/*
 * Turns a tick count into whole seconds and prints seconds as a time, through one shared template
 * whose digits are all rewritten before it is printed after its header.
 */
#include "timing/disptime.h"

#include <array>

#include "core/binasc.h"
#include "core/runvars.h"

namespace {

// The time template; its six X are overwritten by every display.
auto TIMESTR = dos_message<"temps: XX:XX:XX\r\n\n">();
// Offsets count from 0, past the seven characters before the first X.
constexpr uint16_t HOURS_AT = 7;
constexpr uint16_t MINUTES_AT = 10;
constexpr uint16_t SECONDS_AT = 13;

}  // namespace

// The product is taken in 64 bits, since TICK * 5 passes 32 bits from 858,993,460 ticks on.
uint32_t CALCSEC() { return static_cast<uint32_t>(uint64_t{TICK} * 5 / 91); }

void DISPTIME(uint32_t seconds, bool elapsed) {
    const uint32_t hours = seconds / 3600;
    const uint32_t rest = seconds % 3600;
    BINTOASCDEC(hours, 2, TIMESTR.data() + HOURS_AT);
    BINTOASCDEC(rest / 60, 2, TIMESTR.data() + MINUTES_AT);
    BINTOASCDEC(rest % 60, 2, TIMESTR.data() + SECONDS_AT);
    if (elapsed) {
        print_message(ELAPSEDSTR);
    } else {
        print_message(ESTIMATEDSTR);
    }
    print_message(TIMESTR);
}
