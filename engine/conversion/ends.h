// The two ends of a conversion, the same for both ways: the value's words into the limbs that
// the conversion divides, and its chunks, counted from the bottom, into the old program's places.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/googol.h"

namespace fast {

// value (GOOGOLLEN words, used length n, at most two zero words on top) into
// working_memory.value as limbs_for(n) limbs, zeros in the LIMB_PAD limbs above; value becomes
// zero over its used length. Gives the limbs.
size_t take_value(uint16_t n, GOOGOL value);

// chunks[count - 1 - i] = from_bottom[i] for the chunks up to the top one, the highest that is
// not 0 (or the lowest, when all are); gives the index of the top chunk in chunks.
uint16_t place_chunks(const uint32_t* from_bottom, size_t held, uint16_t count, uint32_t* chunks);

}  // namespace fast
