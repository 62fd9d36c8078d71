// The choice of the series' kernel: a pure function of what the processor offers, what the user
// asked for and the size, so that a test can put any processor to it; and the processor's
// features, asked of it once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/run_options.h"
#include "engine/series/double_series.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"

namespace fast {

// What the processor and its system offer the vector kernels.
struct ProcessorFeatures {
    bool avx2 = false;
    bool fma = false;
    bool avx512f = false;
    bool avx512dq = false;
    // The system saves the vector registers of a thread: XMM and YMM (bits 1 and 2 of XCR0,
    // read where the processor says the system set OSXSAVE), and for zmm_state also the mask
    // registers and both halves of the ZMM ones (bits 5, 6 and 7).
    bool ymm_state = false;
    bool zmm_state = false;
};

// Asked of the processor itself (cpuid and xgetbv) in builds that have vector kernels; none
// elsewhere. The compiler's __builtin_cpu_supports would bring a constructor that reads every
// feature leaf before main, some 70 us where each cpuid is a trap to a hypervisor, whatever the
// size of the run.
ProcessorFeatures read_processor_features();
// The same, asked once, when first wanted.
ProcessorFeatures processor_features();

enum class SeriesKernel : uint8_t { SCALAR, AVX2, AVX512 };

// Whether this build has kernel k and a processor with features f runs it: AVX2 needs AVX2, FMA
// and the YMM state; AVX-512 needs F, DQ and the ZMM state.
bool runs(const ProcessorFeatures& f, SeriesKernel k);

// The kernel of a run of `decimals` decimals: the one asked for where it runs, or else the
// widest below it that does (AVX-512, then AVX2 and the scalar one); left to the program,
// the widest that runs, from the size on where it is faster than the scalar kernel
// (AVX512_KERNEL_FROM, AVX2_KERNEL_FROM in the engine's tuning), and the scalar one below.
SeriesKernel choose_series_kernel(const ProcessorFeatures& f, Kernel asked, uint32_t decimals);

// The kernel of a run at DIGITS: choose_series_kernel of this processor and run_options.kernel.
// Below the sizes from which the program takes a vector kernel by itself the processor is not
// even asked, since the choice is then the scalar kernel whatever it has.
SeriesKernel series_kernel();

// A kernel's job: the three series, from the scale in working_memory.scale (limbs limbs), into
// working_memory.sum, which the caller runs (team.h).
using KernelJob = team::Job (*)(size_t limbs);
KernelJob job_of(SeriesKernel k);

}  // namespace fast
