// The scale of the series, S = 10^(DIGITS+1), in limbs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fast {

// S = 10^(DIGITS+1) = 5^(DIGITS+1) * 2^(DIGITS+1) into s, limbs + LIMB_PAD limbs, limbs =
// limbs_for(GOOGOLLEN): zeros above it.
void build_scale(uint64_t* s, size_t limbs);

}  // namespace fast
