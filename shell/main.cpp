// The entry point: the Linux platform installed for the words after the program name, then START.
#include <string_view>
#include <vector>

#include "platform/linux_platform.h"
#include "platform/stage_times.h"
#include "shell/start.h"

int main(int argc, char** argv) {
    platform::stage_done("start");
    platform::end_run_when_memory_refused();
    // A program may be started with no argument at all, not even its own name.
    char** const words = argc > 0 ? argv + 1 : argv + argc;
    static platform::LinuxPlatform linux_platform({words, argv + argc});
    platform::install(linux_platform);
    platform::stage_done("platform");
    START();
}
