// The entry point: the Linux platform installed for the words after the program name, the run's
// options from the environment, then START.
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <span>
#include <string_view>

#include "core/run_options.h"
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
    platform::install(*new (platform_storage)
                          platform::LinuxPlatform(std::span<char* const>(words, argv + argc)));
    Complaints complaints;
    run_options =
        read_run_options(std::getenv("RUVA_KERNEL"), std::getenv("RUVA_THREADS"), complaints);
#if defined(RUVA_STAGE_TIMES)
    // The bench build's measurement of the threads by size (bench/threads-by-size) sets the
    // count outright, whatever the computation could use.
    if (const char* exact = std::getenv("RUVA_BENCH_THREADS"); exact != nullptr) {
        run_options.threads = thread_count_from(exact);
        run_options.threads_outright = true;
    }
#endif
    if (const std::string_view said = complaints.text(); !said.empty()) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, said.data(), said.size());
    }
    platform::stage_done("platform");
    START();
}
