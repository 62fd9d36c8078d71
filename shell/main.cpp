#include <string_view>
#include <vector>

#include "platform/linux_platform.h"
#include "shell/start.h"

int main(int argc, char** argv) {
    platform::end_run_when_memory_refused();
    // A program may be started with no argument at all, not even its own name.
    char** const words = argc > 0 ? argv + 1 : argv + argc;
    static platform::LinuxPlatform linux_platform({words, argv + argc});
    platform::install(linux_platform);
    START();
}
