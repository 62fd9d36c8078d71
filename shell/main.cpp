// The entry point: the Linux platform installed for the words after the program name, then START.
#include <new>
#include <span>

#include "platform/linux_platform.h"
#include "platform/stage_times.h"
#include "shell/start.h"

namespace {

// The platform lasts until the process ends, and START ends it: made in static storage (as a
// function's static would be, without the guard that one needs), and never destroyed.
alignas(platform::LinuxPlatform) unsigned char platform_storage[sizeof(platform::LinuxPlatform)];

}  // namespace

int main(int argc, char** argv) {
    platform::stage_done("start");
    // A program may be started with no argument at all, not even its own name.
    char** const words = argc > 0 ? argv + 1 : argv + argc;
    platform::install(*new (platform_storage) platform::LinuxPlatform({words, argv + argc}));
    platform::stage_done("platform");
    START();
}
