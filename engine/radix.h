// The radix conversion, CHOPGOOGOL: the division sweeps of fast_chop.h for small values, and
// for large ones the value split by a power of 10^9 into a high and a low half, each half split
// again, down to pieces small enough for those sweeps. The halves are independent of each
// other, so that the threads of the computation take them apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/googol.h"

// Divides value (GOOGOLLEN words, used length n) by 10^9 down to zero, storing each remainder
// as a chunk from index count-1 downward. Gives the index of the last, top chunk. The caller's
// used length has at most one zero word on top and the chunks hold the whole value. Leaves the
// same chunks, top index and words as the word-by-word loop of the reference library
// (plain_chop): by the division sweeps below BY_HALVES_CHUNKS chunks, by halves from there on.
uint16_t CHOPGOOGOL(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks);

// From this many chunks (about 40000 decimals) on, the conversion by halves is the faster, on
// one thread and on four alike (measured in the benchmark's convert rows).
inline constexpr uint16_t BY_HALVES_CHUNKS = 4500;

// The chunks of the conversion of a run of `digits` decimals: its nine-decimal chunks and one
// for the integer part.
constexpr uint16_t chunk_count(uint32_t digits) {
    return static_cast<uint16_t>((digits + CHUNK_DIGITS - 1) / CHUNK_DIGITS + 1);
}

// The conversion by halves at every size, as fast_chop (fast_chop.h) does it and with the same
// result: value (GOOGOLLEN <= 16384 words, used length n, at most two zero words on top)
// divided down to zero, its base-10^9 digits stored as chunks from index count - 1 downward;
// gives the index of the top chunk. value is left zero over its used length.
uint16_t radix_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks);

namespace fast {

// Pieces of at most twice this many chunks are left to the division sweeps.
inline constexpr size_t LEAF_CHUNKS = 64;

// The base-10^9 digits of a value, from the least significant: at least every digit up to the
// top one, zeros above it.
struct Digits {
    const uint32_t* chunks;  // in the conversion's own memory, until it runs again
    size_t count;
};

// The digits of {value, used}, used <= MAX_LIMBS; value is not changed.
Digits convert_by_halves(const uint64_t* value, size_t used);

}  // namespace fast
