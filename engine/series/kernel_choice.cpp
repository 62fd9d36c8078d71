/*
 * Turns the processor's features, the kernel asked for and the number of decimals into the
 * function that makes the series' job. The features are read by cpuid and xgetbv, then packed into
 * one atomic word that later calls unpack. The choice tests each candidate with the same
 * predicate, so a vector kernel is picked only where it is built and both the instructions and the
 * register state are there. The scalar kernel, which needs nothing, ends every way down.
 */
#include "engine/series/kernel_choice.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "core/run_options.h"
#include "core/runvars.h"
#include "engine/series/avx2_series.h"
#include "engine/series/avx512_series.h"
#include "engine/series/double_series.h"
#include "engine/series/scalar_kernel.h"

#ifdef RUVA_DOUBLE_PASSES
#include <cpuid.h>
#endif

namespace fast {

ProcessorFeatures read_processor_features() {
    ProcessorFeatures f;
#ifdef RUVA_DOUBLE_PASSES
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaf 7 holds the AVX2 and AVX-512 bits; without it every feature stays false, which leaves
    // the scalar kernel.
    if (__get_cpuid_max(0, nullptr) < 7) return f;
    __cpuid(1, a, b, c, d);
    f.fma = (c & bit_FMA) != 0;
    // xgetbv faults as an undefined instruction unless the system has set OSXSAVE, so this test
    // must come first.
    if ((c & bit_OSXSAVE) != 0) {
        uint32_t xcr0_low = 0, xcr0_high = 0;
        __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
        constexpr uint32_t YMM_STATE = 0x06, ZMM_STATE = 0xE0;
        // All the bits of a mask must be set, not just one: a low word of 0x07 gives the YMM state
        // alone, 0xE7 gives both.
        f.ymm_state = (xcr0_low & YMM_STATE) == YMM_STATE;
        f.zmm_state = f.ymm_state && (xcr0_low & ZMM_STATE) == ZMM_STATE;
    }
    // Overwrites c, so the FMA and OSXSAVE bits of leaf 1 have to be taken before it.
    __cpuid_count(7, 0, a, b, c, d);
    f.avx2 = (b & bit_AVX2) != 0;
    f.avx512f = (b & bit_AVX512F) != 0;
    f.avx512dq = (b & bit_AVX512DQ) != 0;
#endif
    return f;
}

// Asked once, by whichever thread asks first, and kept without a guarded static (the program
// links no C++ run-time library): the features in the bits of one word, and a bit that says
// they were asked. Two threads that both ask store the same word.
ProcessorFeatures processor_features() {
    enum : uint8_t { AVX2 = 1, FMA = 2, AVX512F = 4, AVX512DQ = 8, YMM = 16, ZMM = 32, ASKED = 64 };
    static constinit std::atomic<uint8_t> answer{0};
    uint8_t known = answer.load(std::memory_order_relaxed);
    if (known == 0) {
        const ProcessorFeatures f = read_processor_features();
        // ASKED keeps the word nonzero even with no feature at all, so 0 can only mean not yet
        // asked; AVX2, FMA and YMM together give 64 + 1 + 2 + 16 = 83.
        known = static_cast<uint8_t>(ASKED | (f.avx2 ? AVX2 : 0) | (f.fma ? FMA : 0) |
                                     (f.avx512f ? AVX512F : 0) | (f.avx512dq ? AVX512DQ : 0) |
                                     (f.ymm_state ? YMM : 0) | (f.zmm_state ? ZMM : 0));
        answer.store(known, std::memory_order_relaxed);
    }
    // Positional, so the order must stay that of the fields in ProcessorFeatures.
    return {(known & AVX2) != 0,     (known & FMA) != 0, (known & AVX512F) != 0,
            (known & AVX512DQ) != 0, (known & YMM) != 0, (known & ZMM) != 0};
}

bool runs(const ProcessorFeatures& f, SeriesKernel k) {
    constexpr bool BUILT = DOUBLE_PASSES_BUILT;
    switch (k) {
        case SeriesKernel::SCALAR:
            return true;
        case SeriesKernel::AVX2:
            return BUILT && f.avx2 && f.fma && f.ymm_state;
        case SeriesKernel::AVX512:
            return BUILT && f.avx512f && f.avx512dq && f.zmm_state;
    }
    return false;
}

SeriesKernel choose_series_kernel(const ProcessorFeatures& f, Kernel asked, uint32_t decimals) {
    // From the widest down; a kernel asked for starts the way down at itself.
    constexpr SeriesKernel WIDEST_FIRST[] = {SeriesKernel::AVX512, SeriesKernel::AVX2,
                                             SeriesKernel::SCALAR};
    SeriesKernel from = SeriesKernel::SCALAR;
    switch (asked) {
        case Kernel::AUTOMATIC:
            // Each width has its own threshold: a size too small for AVX-512 may still take AVX2.
            if (runs(f, SeriesKernel::AVX512) && decimals >= AVX512_KERNEL_FROM)
                return SeriesKernel::AVX512;
            if (runs(f, SeriesKernel::AVX2) && decimals >= AVX2_KERNEL_FROM)
                return SeriesKernel::AVX2;
            return SeriesKernel::SCALAR;
        case Kernel::SCALAR:
            return SeriesKernel::SCALAR;
        case Kernel::AVX2:
            from = SeriesKernel::AVX2;
            break;
        case Kernel::AVX512:
            from = SeriesKernel::AVX512;
            break;
    }
    bool below = false;
    for (const SeriesKernel k : WIDEST_FIRST) {
        // Stays true once the kernel asked for is reached: with AVX512 asked on a processor that
        // has only AVX2, the first entry fails runs and the second is taken, whatever the size.
        below = below || k == from;
        if (below && runs(f, k)) return k;
    }
    return SeriesKernel::SCALAR;
}

SeriesKernel series_kernel() {
    const Kernel asked = run_options.kernel;
    if (asked == Kernel::AUTOMATIC && DIGITS < std::min(AVX512_KERNEL_FROM, AVX2_KERNEL_FROM)) {
        return SeriesKernel::SCALAR;
    }
    return choose_series_kernel(processor_features(), asked, DIGITS);
}

namespace {

// Gives the scalar job the signature of KernelJob, with the wavefront picked from DIGITS when the
// job is made.
team::Job scalar_kernel(size_t limbs) { return scalar_series(limbs, series_wavefront(DIGITS)); }

}  // namespace

KernelJob job_of(SeriesKernel k) {
    switch (k) {
#ifdef RUVA_DOUBLE_PASSES
        case SeriesKernel::AVX2:
            return avx2_series;
        case SeriesKernel::AVX512:
            return avx512_series;
#endif
        default:
            return scalar_kernel;
    }
}

}  // namespace fast
