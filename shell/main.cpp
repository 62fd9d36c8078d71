// The entry point: the Linux platform installed for the words after the program name, then START.
#include <span>

#include "core/errorexit.h"
#include "engine/calcpi.h"
#include "platform/linux_platform.h"
#include "platform/stage_times.h"
#include "shell/start.h"

int main(int argc, char** argv) {
    platform::stage_done("start");
    // A program may be started with no argument at all, not even its own name.
    char** const words = argc > 0 ? argv + 1 : argv + argc;
    static platform::LinuxPlatform linux_platform(std::span<char* const>(words, argv + argc));
    platform::install(linux_platform);
    // Memory refused to the C++ library (the cgroup files read for the threads) ends the run as
    // refused work memory does, with its message.
    platform::end_run_when_memory_refused([] { ERROREXIT(NOMEMORY); });
    platform::stage_done("platform");
    START();
}
