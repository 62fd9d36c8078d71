// The fast engine's own working memory, beside the four work buffers: the limb forms of the
// scale, the powers and the sum, the chunks of the conversion before they are placed, the
// scratch of the products, and the progress of the tasks. Worker threads have their sums in
// memory of their own (team.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/limbs.h"
#include "engine/multiply.h"
#include "engine/team.h"

namespace fast {

inline constexpr size_t LIMB_PAD = 8;  // limbs above a value that its passes may touch
inline constexpr size_t PADDED_LIMBS = MAX_LIMBS + LIMB_PAD;
inline constexpr int SERIES = 3;
// A power of five beside the scale while it is built, and the scratch of its squares.
inline constexpr size_t SCRATCH_LIMBS = PADDED_LIMBS + multiply_scratch(PADDED_LIMBS);

// Every task of a computation: the sweeps of the series come in tasks of SWEEPS_PER_TASK, those
// of the conversion in tasks of CHOP_SWEEPS_PER_TASK; both are far below this at the largest
// count (31432 + 22471 + 16589 pairs, eight a sweep; 17536 chunks, twelve a sweep).
inline constexpr size_t MAX_TASKS = 4096;

// Chunks from the bottom, up to the last sweep's, so past the top one.
inline constexpr size_t MAX_CHOP_CHUNKS = 17537 + 2 * 12 * 8;

struct WorkingMemory {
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
