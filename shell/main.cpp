// The entry point: the Linux platform installed for the words after the program name, the run's
// options from the environment, then START.
#include <unistd.h>

#include <cstdlib>
#include <span>
#include <string>

#include "core/errorexit.h"
#include "core/run_options.h"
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
    // Memory refused to the C++ library from here on (the text of a complaint, the cgroup files
    // read for the threads) ends the run as refused work memory does, with its message.
    platform::end_run_when_memory_refused([] { ERROREXIT(NOMEMORY); });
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
    platform::stage_done("platform");
    START();
}
