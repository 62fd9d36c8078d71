/*
 * Fills the caller's limbs with a power of ten, using the shared scratch, which must hold nothing
 * still needed when the call is made.
 */
#include "engine/series/scale.h"

#include <cassert>
#include <cstring>

#include "core/runvars.h"
#include "engine/limbs/powers.h"
#include "engine/sizes.h"
#include "engine/working_memory.h"

namespace fast {

void build_scale(uint64_t* s, size_t limbs) {
    std::memset(s, 0, (limbs + LIMB_PAD) * sizeof(uint64_t));
    assert(ten_power_limbs(DIGITS + 1) <= limbs + LIMB_PAD &&
           ten_power_scratch(DIGITS + 1) <= SCRATCH_LIMBS);
    ten_power(s, DIGITS + 1, working_memory.scratch);
}

}  // namespace fast
