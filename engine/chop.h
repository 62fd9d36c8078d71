// CHOPGOOGOL, the radix conversion's division loop: the choice of the fast conversion by size.
#pragma once

#include <cstdint>

#include "engine/googol.h"

// Divides value (GOOGOLLEN words, used length n) by 10^9 down to zero, storing each remainder
// as a chunk from index count-1 downward. Gives the index of the last, top chunk. The caller's
// used length has at most one zero word on top and the chunks hold the whole value. Runs a fast
// conversion, the division sweeps (fast_chop.h) or, for large values, the conversion by halves
// (radix.h); both leave the same chunks, top index and words as the word-by-word loop of the
// reference library (plain_chop).
uint16_t CHOPGOOGOL(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks);

// The chunks of the conversion of a run of `digits` decimals: its nine-decimal chunks and one
// for the integer part.
constexpr uint16_t chunk_count(uint32_t digits) {
    return static_cast<uint16_t>((digits + CHUNK_DIGITS - 1) / CHUNK_DIGITS + 1);
}

// From this many chunks (about 40500 decimals) on, CHOPGOOGOL converts by halves: it is the
// faster there, on one thread and on four alike (measured in the benchmark's convert rows).
inline constexpr uint16_t BY_HALVES_CHUNKS = 4500;
