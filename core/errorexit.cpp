#include "core/errorexit.h"

#include "platform/platform.h"

void ERROREXIT(const uint8_t* message) {
    platform::Platform& dos = platform::current();
    dos.print_string(message);
    dos.print_char('\r');
    dos.print_char('\n');
    dos.terminate(255);
    __builtin_unreachable();  // terminate does not return, even through the interface
}

void flush_output() {
    if (!platform::current().flush()) ERROREXIT(WRITEERR);
}
