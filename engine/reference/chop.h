// The radix conversion's division loop word by word: the straightforward form of CHOPGOOGOL.
#pragma once

#include <cstdint>

#include "engine/googol.h"

// Divides value (GOOGOLLEN words, used length n) by 10^9 with DIVGOOGOL down to zero, storing
// each remainder as a chunk from index count-1 downward; gives the index of the top chunk.
uint16_t plain_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks);
