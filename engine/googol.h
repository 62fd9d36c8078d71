// The GOOGOL and its sizes. A GOOGOL is an array of GOOGOLLEN (G) unsigned 32-bit words, index
// 0 the most significant at the lowest address, index G-1 the least significant. Its caller
// keeps a used length n beside it: the n words at indices G-n to G-1. The word above is index
// G-n-1; it exists only while n < G. The word primitives on it are the reference library's
// (engine/reference/googol.h).
#pragma once

#include <cstdint>

#include "core/runvars.h"
#include "engine/limbs/powers.h"

using GOOGOL = uint32_t*;

// The words of a GOOGOL for a digit count: ceil((digits + 4) * 33219281 / 320000000), the
// fewest that hold 10^(digits + 4), or one more.
constexpr uint16_t googol_len(uint32_t digits) {
    const uint64_t v = uint64_t{digits + 4} * 33219281u;
    return static_cast<uint16_t>(v / 320000000u + (v % 320000000u != 0 ? 1 : 0));
}
inline constexpr uint16_t MOST_GOOGOLLEN = googol_len(MOST_DIGITS);
static_assert(MOST_GOOGOLLEN <= 65536 / 4 && googol_len(MOST_DIGITS + 1) > 65536 / 4,
              "MOST_DIGITS is the largest count whose GOOGOL fits a 64 KB segment");

// 10^9, the largest power of ten in a word: the base of the conversion, a chunk of nine digits.
inline constexpr unsigned CHUNK_DIGITS = 9;
inline constexpr uint32_t CHUNK = fast::power_of(10, CHUNK_DIGITS);
static_assert(fast::power_of(10, CHUNK_DIGITS + 1) > UINT32_MAX,
              "CHUNK is the largest power of ten in a word");
