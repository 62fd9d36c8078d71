#include "engine/series/fast_series.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "core/runvars.h"
#include "engine/googol_limbs.h"
#include "engine/series/kernel_choice.h"
#include "engine/series/scalar_kernel.h"
#include "engine/series/scale.h"
#include "engine/working_memory.h"
#include "platform/stage_times.h"

namespace {

// The scale into scale, then the series by `kernel` into sum.
template <class Kernel>
void series_by(GOOGOL sum, GOOGOL scale, Kernel kernel) {
    using namespace fast;
    const uint16_t g = GOOGOLLEN;
    const size_t limbs = limbs_for(g);
    assert(limbs <= MAX_LIMBS);  // the limb arrays hold the widest GOOGOL
    build_scale(working_memory.scale, limbs);
    limbs_to_words(scale, working_memory.scale, g);
    platform::stage_done("scale");
    kernel(limbs);
    limbs_to_words(sum, working_memory.sum, g);
}

}  // namespace

void fast_series(GOOGOL sum, GOOGOL scale) {
    series_by(sum, scale, [](size_t limbs) { fast::series_kernel()(limbs); });
}

void fast_series(GOOGOL sum, GOOGOL scale, team::Wavefront wavefront) {
    series_by(sum, scale, [wavefront](size_t limbs) { fast::scalar_series(limbs, wavefront); });
}
