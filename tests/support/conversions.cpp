/*
 * Checks the fast conversions against the plain one by running each on its own copy of the same
 * value and comparing the returned top, the chunks and what is left of the value.
 */
#include "support/conversions.h"

#include <gtest/gtest.h>

#include <utility>

#include "engine/conversion/by_halves.h"
#include "engine/conversion/choice.h"
#include "engine/conversion/division_sweeps.h"
#include "engine/reference/chop.h"

namespace conversions {

Converted convert(std::vector<uint32_t> value, uint16_t count, uint16_t n, Chop way) {
    // The filler makes a chunk that only one way writes show up as a difference, even if it writes
    // zero.
    Converted c{std::vector<uint32_t>(count, 0xDEADBEEFu), 0, {}};
    c.top = way(count, n, value.data(), c.chunks.data());
    c.value = std::move(value);
    return c;
}

// fast_chop also takes a wavefront shape; this wrapper leaves it at its default and fits the Chop
// signature.
uint16_t sweeps_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    return fast_chop(count, n, value, chunks);
}

namespace {

struct Way {
    const char* name;
    Chop chop;
};
constexpr Way FAST_WAYS[] = {
    {"CHOPGOOGOL", CHOPGOOGOL}, {"fast_chop", sweeps_chop}, {"radix_chop", radix_chop}};

}  // namespace

void expect_fast_ways_as_plain(const std::vector<uint32_t>& value, uint16_t count, uint16_t n) {
    const Converted plain = convert(value, count, n, plain_chop);
    for (const Way& way : FAST_WAYS) {
        SCOPED_TRACE(way.name);
        const Converted fast_way = convert(value, count, n, way.chop);
        EXPECT_EQ(fast_way.top, plain.top);
        EXPECT_EQ(fast_way.chunks, plain.chunks);
        EXPECT_EQ(fast_way.value, plain.value);
    }
}

}  // namespace conversions
