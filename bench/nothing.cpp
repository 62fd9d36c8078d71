// Does nothing but note, on standard error, when its main began ("start<TAB>monotonic
// nanoseconds", as ruva's bench build notes its stages): bench/budget launches it beside ruva,
// so that the cost of launching a program, the launcher's spawn and the system's exec and exit
// of a program that needs only the C library, shows apart from what ruva itself costs.
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ctime>

int main() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ns =
        static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "start\t%" PRIu64 "\n", ns);
    return n > 0 && ::write(STDERR_FILENO, line, static_cast<size_t>(n)) == n ? 0 : 1;
}
