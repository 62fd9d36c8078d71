#include "engine/series/kernel_choice.h"

#include <atomic>
#include <cstdint>

#include "core/run_options.h"
#include "core/runvars.h"
#include "engine/series/scalar_kernel.h"
#include "engine/series/vector_kernel.h"

namespace fast {

namespace {

team::Job scalar_kernel(size_t limbs) { return scalar_series(limbs, series_wavefront(DIGITS)); }

}  // namespace

// Below VECTOR_KERNEL_FROM decimals the processor is not even asked.
SeriesKernel series_kernel() {
#ifdef RUVA_VECTOR_SERIES
    const Kernel asked = run_options.kernel;
    if (asked == Kernel::VECTOR || (asked == Kernel::AUTOMATIC && DIGITS >= VECTOR_KERNEL_FROM)) {
        if (vector_kernel_present()) return vector_series;
    }
#endif
    return scalar_kernel;
}

bool series_on_vector_units() {
#ifdef RUVA_VECTOR_SERIES
    return series_kernel() == vector_series;
#else
    return false;
#endif
}

// Asked of the processor once, by whichever thread asks first.
bool vector_kernel_present() {
#ifdef RUVA_VECTOR_SERIES
    enum : uint8_t { UNASKED, ABSENT, PRESENT };
    static constinit std::atomic<uint8_t> answer{UNASKED};
    uint8_t known = answer.load(std::memory_order_relaxed);
    if (known == UNASKED) {
        known = vector_units_present() ? PRESENT : ABSENT;
        answer.store(known, std::memory_order_relaxed);
    }
    return known == PRESENT;
#else
    return false;
#endif
}

}  // namespace fast
