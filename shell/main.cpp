// The entry point: the run's options from the environment, the Linux platform installed for the
// words after the program name, then START.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_options.h"
#include "platform/linux_platform.h"
#include "platform/stage_times.h"
#include "shell/start.h"

int main(int argc, char** argv) {
    platform::stage_done("start");
    platform::end_run_when_memory_refused();
    std::string complaints;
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
    if (!complaints.empty()) {
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, complaints.data(), complaints.size());
    }
    // A program may be started with no argument at all, not even its own name.
    char** const words = argc > 0 ? argv + 1 : argv + argc;
    static platform::LinuxPlatform linux_platform({words, argv + argc});
    platform::install(linux_platform);
    platform::stage_done("platform");
    START();
}
