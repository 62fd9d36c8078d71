// The fast engine's own working memory, beside the four work buffers: the limb forms of the
// scale, the powers and the sum, the chunks of the conversion before they are placed, the
// scratch of the products, and the progress of the tasks. Worker threads have their sums in
// memory of their own (team.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/limbs/division_step.h"
#include "engine/limbs/multiply.h"
#include "engine/sizes.h"
#include "engine/threads/team.h"
#include "platform/huge_pages.h"

namespace fast {

static_assert(PADDED_LIMBS < team::NOTHING_READY, "a progress holds every limb's index");
// A power of five beside the scale while it is built, and the scratch of its squares.
inline constexpr size_t SCRATCH_LIMBS = PADDED_LIMBS + multiply_scratch(PADDED_LIMBS);

// Huge pages at the larger sizes (tuning.h, HUGE_PAGES_DIGITS): asked for by the series, which
// touches it first.
struct alignas(platform::HUGE_PAGE) WorkingMemory {
    alignas(64) uint64_t scale[PADDED_LIMBS];
    alignas(64) uint64_t power[SERIES][PADDED_LIMBS];
    alignas(64) uint64_t sum[PADDED_LIMBS];    // the calling thread's share of the sum
    alignas(64) uint64_t value[PADDED_LIMBS];  // the number the conversion divides down
    alignas(64) uint32_t chunks[MAX_CHOP_CHUNKS];
    alignas(64) uint64_t scratch[SCRATCH_LIMBS];
    team::Progress progress[MAX_TASKS];
};

extern WorkingMemory working_memory;

}  // namespace fast
