// The conversions of a value side by side: the word-by-word one of the reference library and
// the program's fast ways, each on a copy of the same words.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/googol.h"

namespace conversions {

// The chunks, the top index and the words that a conversion leaves.
struct Converted {
    std::vector<uint32_t> chunks;
    uint16_t top;
    std::vector<uint32_t> value;
};

using Chop = uint16_t (*)(uint16_t, uint16_t, GOOGOL, uint32_t*);

// The conversion of a copy of value (count chunks, used length n) by `way`.
Converted convert(std::vector<uint32_t> value, uint16_t count, uint16_t n, Chop way);

// The division sweeps in their usual wavefront.
uint16_t sweeps_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks);

// Each fast way of the conversion (CHOPGOOGOL, fast_chop, radix_chop) leaves the chunks, the top
// index and the words that the word-by-word conversion leaves on the same value.
void expect_fast_ways_as_plain(const std::vector<uint32_t>& value, uint16_t count, uint16_t n);

}  // namespace conversions
