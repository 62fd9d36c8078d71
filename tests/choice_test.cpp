// The program's conversion, CHOPGOOGOL, and the two ways it chooses from, against the
// word-by-word conversion on the sums of the output and thread tests' sizes, either side of the
// choice.
#include "engine/conversion/choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/runvars.h"
#include "engine/tuning.h"
#include "support/conversions.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using conversions::expect_fast_ways_as_plain;

// The sum's words as CALCPI leaves them in the sum buffer, from the oracle.
std::vector<uint32_t> oracle_sum_words(uint32_t digits) {
    return oracle::to_words(oracle::series_sum(digits), oracle::words_for(digits));
}

class ConversionsAtOutputSizes : public ::testing::TestWithParam<uint32_t> {};

// The conversion by halves, the division sweeps and the program's choice between them against
// the word-by-word conversion, on the sum of every size of the output and thread tests: the
// same chunks, top index and words, on three threads. The thread tests' sizes from 82267 on are
// those of FastSeriesSum above, which converts its sums all these ways too.
TEST_P(ConversionsAtOutputSizes, GiveThePlainConversionsChunks) {
    const uint32_t digits = GetParam();
    const sim::Installed host(3);
    const std::vector<uint32_t> sum = oracle_sum_words(digits);
    GOOGOLLEN = static_cast<uint16_t>(sum.size());
    expect_fast_ways_as_plain(sum, chunk_count(digits), GOOGOLLEN);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConversionsAtOutputSizes,
                         ::testing::Values(8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 48u,
                                           49u, 50u, 51u, 100u, 1000u, 1999u, 2000u, 4999u, 5999u,
                                           6000u, (fast::BY_HALVES_CHUNKS - 2) * CHUNK_DIGITS,
                                           (fast::BY_HALVES_CHUNKS - 2) * CHUNK_DIGITS + 1),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
