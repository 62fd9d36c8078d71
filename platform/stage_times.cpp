/*
 * Stage ends are noted in a fixed array without locking and formatted only when printed, so a note
 * costs little more than a clock reading.
 */
#include "platform/stage_times.h"

#if defined(RUVA_STAGE_TIMES)

#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/tick_timer.h"

namespace platform {

namespace {

struct Note {
    // Only the pointer is kept, so the text must still exist when the notes are printed.
    const char* name;
    uint64_t ns;
};

Note notes[64];
unsigned noted = 0;

}  // namespace

void stage_done(const char* name) {
    if (noted < sizeof notes / sizeof notes[0]) notes[noted++] = {name, monotonic_ns()};
}

void print_stage_times() {
    if (std::getenv("RUVA_STAGE_TIMES") == nullptr) return;
    for (unsigned i = 0; i < noted; ++i) {
        char line[128];
        const int n =
            std::snprintf(line, sizeof line, "%s\t%" PRIu64 "\n", notes[i].name, notes[i].ns);
        if (n > 0 && ::write(STDERR_FILENO, line, static_cast<size_t>(n)) < 0) return;
    }
}

}  // namespace platform

#endif
