// A GOOGOL as limbs: the limb arrays of the fast engine that hold the widest GOOGOL, and the
// GOOGOL's words to limbs and back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/googol.h"

namespace fast {

// Limb arrays are least significant limb first. Word i of a GOOGOL of G words belongs to limb
// (G - 1 - i) / 2, as its high half when G - 1 - i is odd.
constexpr size_t limbs_for(uint16_t g) { return (size_t{g} + 1) / 2; }
inline constexpr size_t MAX_LIMBS = limbs_for(MOST_GOOGOLLEN);

inline void words_to_limbs(uint64_t* limbs, const uint32_t* words, uint16_t g) {
    for (size_t j = 0; 2 * j + 1 < g; ++j) {
        limbs[j] = (uint64_t{words[g - 2 * j - 2]} << 32) | words[g - 2 * j - 1];
    }
    if (g % 2 != 0) limbs[g / 2] = words[0];
}

inline void limbs_to_words(uint32_t* words, const uint64_t* limbs, uint16_t g) {
    for (size_t j = 0; 2 * j + 1 < g; ++j) {
        words[g - 2 * j - 2] = static_cast<uint32_t>(limbs[j] >> 32);
        words[g - 2 * j - 1] = static_cast<uint32_t>(limbs[j]);
    }
    if (g % 2 != 0) words[0] = static_cast<uint32_t>(limbs[g / 2]);
}

}  // namespace fast
