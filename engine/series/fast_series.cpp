#include "engine/series/fast_series.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "core/runvars.h"
#include "engine/googol_limbs.h"
#include "engine/series/kernel_choice.h"
#include "engine/series/scalar_kernel.h"
#include "engine/series/scale.h"
#include "engine/tuning.h"
#include "engine/working_memory.h"
#include "platform/huge_pages.h"

// The job of a series is the scale's and then the kernel's: task 0 builds the scale, and the
// kernel's tasks follow it, each waiting until the scale is built before it runs (its first
// tasks read it). So the scale too is the workers' when the series is begun ahead, and it is
// built once, on whichever thread takes it first.

namespace {

struct SeriesJob {
    team::Job kernel;
    size_t limbs;
    team::Progress scale_built;  // 0 once built
    uint32_t digits;             // of a series begun ahead
};

SeriesJob series_job;

void begin(void*, void* memory) {
    const team::Job& k = series_job.kernel;
    if (k.begin != nullptr) k.begin(k.context, memory);
}

void run_task(void*, uint32_t task, void* memory) {
    if (task == 0) {
        fast::build_scale(fast::working_memory.scale, series_job.limbs);
        team::publish(series_job.scale_built, 0);
        return;
    }
    team::wait_until(series_job.scale_built, 0);
    const team::Job& k = series_job.kernel;
    k.run(k.context, task - 1, memory);
}

void end(void*, void* memory) {
    const team::Job& k = series_job.kernel;
    if (k.end != nullptr) k.end(k.context, memory);
}

// Before the kernel's job is made, which touches the working memory first.
void prefer_huge_pages() {
    if (DIGITS >= fast::HUGE_PAGES_DIGITS) {
        platform::prefer_huge_pages(&fast::working_memory, sizeof fast::working_memory);
    }
}

// The job of the series at DIGITS over limbs limbs, by the kernel's job.
team::Job series_of(size_t limbs, const team::Job& kernel) {
    assert(limbs <= fast::MAX_LIMBS);  // the limb arrays hold the widest GOOGOL
    series_job.limbs = limbs;
    series_job.kernel = kernel;
    team::reset(series_job.scale_built);
    const team::Job& k = series_job.kernel;
    return {k.tasks + 1,    nullptr,      begin,     run_task, end,
            k.memory_bytes, k.own_memory, k.threads, k.end_own};
}

// The series run, or the one begun ahead taken over, into sum and scale; kernel(limbs) gives
// the kernel's job.
template <class Kernel>
void series_by(GOOGOL sum, GOOGOL scale, Kernel kernel) {
    const uint16_t g = GOOGOLLEN;
    const size_t limbs = fast::limbs_for(g);
    if (team::open()) {
        assert(series_job.digits == DIGITS && series_job.limbs == limbs);
        team::finish();
    } else {
        prefer_huge_pages();
        team::run(series_of(limbs, kernel(limbs)));
    }
    fast::limbs_to_words(scale, fast::working_memory.scale, g);
    fast::limbs_to_words(sum, fast::working_memory.sum, g);
}

}  // namespace

void fast_series(GOOGOL sum, GOOGOL scale) {
    series_by(sum, scale, fast::job_of(fast::series_kernel()));
}

void fast_series(GOOGOL sum, GOOGOL scale, team::Wavefront wavefront) {
    series_by(sum, scale,
              [wavefront](size_t limbs) { return fast::scalar_series(limbs, wavefront); });
}

unsigned begin_fast_series() {
    const size_t limbs = fast::limbs_for(googol_len(DIGITS));
    series_job.digits = DIGITS;
    prefer_huge_pages();
    return team::start(series_of(limbs, fast::job_of(fast::series_kernel())(limbs)));
}

void discard_fast_series() {
    if (team::open()) team::abandon();
}
