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
