// The radix conversion, CHOPGOOGOL: the division sweeps (division_sweeps.h) for small values,
// the conversion by halves (by_halves.h) for large ones.
#pragma once

#include <cstdint>

#include "engine/googol.h"

// Divides value (GOOGOLLEN words, used length n) by 10^9 down to zero, storing each remainder
// as a chunk from index count-1 downward. Gives the index of the last, top chunk. The caller's
// used length has at most one zero word on top and the chunks hold the whole value. Leaves the
// same chunks, top index and words as the word-by-word loop of the reference library
// (plain_chop): by the division sweeps below BY_HALVES_CHUNKS chunks (the engine's tuning), by
// halves from there on.
uint16_t CHOPGOOGOL(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks);

// The chunks of the conversion of a run of `digits` decimals: its nine-decimal chunks and one
// for the integer part.
constexpr uint16_t chunk_count(uint32_t digits) {
    return static_cast<uint16_t>((digits + CHUNK_DIGITS - 1) / CHUNK_DIGITS + 1);
}
