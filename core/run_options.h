// The options of a run that its environment gives: the kernel of the series (RUVA_KERNEL) and
// the most threads of a computation (RUVA_THREADS). main reads them once, before the run, and
// hands them on in run_options; a value that is not understood is named on standard error and
// the program chooses as if it were not set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

// The kernel of the series the user asked for. The engine takes a vector kernel only where the
// processor has its instructions (and else the widest below it that it has), and chooses itself
// when AUTOMATIC.
enum class Kernel : uint8_t { AUTOMATIC, SCALAR, AVX2, AVX512 };

// The values of RUVA_KERNEL, each the name of a kernel.
struct KernelName {
    const char* name;
    Kernel kernel;
};
inline constexpr KernelName KERNEL_NAMES[] = {
    {"scalar", Kernel::SCALAR},
    {"avx2", Kernel::AVX2},
    {"avx512", Kernel::AVX512},
};

struct RunOptions {
    Kernel kernel = Kernel::AUTOMATIC;
    // The most threads of a computation, 1 to platform::MAX_THREADS; 0 leaves them to the
    // processors the platform gives.
    unsigned threads = 0;
    // With threads, this many threads outright, whatever the computation can use (the bench
    // build's measurement of the threads by size).
    bool threads_outright = false;
};

extern RunOptions run_options;

// The lines that name the values not understood, one a variable at most. A value is named by
// its first MOST_NAMED bytes, and "..." when it has more, so that both lines always fit.
class Complaints {
public:
    static constexpr size_t MOST_NAMED = 200;
    void add(std::string_view text);
    void add_number(unsigned n);  // in decimal
    std::string_view text() const { return {bytes_, size_}; }

private:
    // Two lines of a named value each, with room to spare for the rest of their words.
    char bytes_[2 * (MOST_NAMED + 3) + 256];
    size_t size_ = 0;
};

// The options from the values of RUVA_KERNEL and RUVA_THREADS (nullptr or empty: not set).
// Each value that is not understood adds one line to complaints, which names it, and leaves
// its option as when it is not set.
RunOptions read_run_options(const char* ruva_kernel, const char* ruva_threads,
                            Complaints& complaints);

// RUVA_THREADS as a count from 1 to platform::MAX_THREADS: decimal digits and nothing else. Gives 0
// for anything else.
unsigned thread_count_from(const char* text);
