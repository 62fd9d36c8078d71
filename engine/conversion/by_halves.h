// The conversion by halves: the value split by a power of 10^9 into a high and a low half, each
// half split again, down to pieces small enough for the division sweeps (division_sweeps.h).
// The halves are independent of each other, so that the threads of the computation take them
// apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/googol.h"

// The conversion by halves at every size, as fast_chop (division_sweeps.h) does it and with the
// same result: value (GOOGOLLEN <= 16384 words, used length n, at most two zero words on top)
// divided down to zero, its base-10^9 digits stored as chunks from index count - 1 downward;
// gives the index of the top chunk. value is left zero over its used length.
uint16_t radix_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks);

namespace fast {

// The base-10^9 digits of a value, from the least significant: at least every digit up to the
// top one, zeros above it.
struct Digits {
    const uint32_t* chunks;  // in the conversion's own memory, until it runs again
    size_t count;
};

// The digits of {value, used}, used <= MAX_LIMBS; value is not changed.
Digits convert_by_halves(const uint64_t* value, size_t used);

}  // namespace fast
