// The fast series (its driver, fast_series and RUVA): against the word-by-word series and GMP,
// with the conversions of its sums, at every wavefront.
#include "engine/series/fast_series.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/runvars.h"
#include "engine/calcpi.h"
#include "engine/conversion/by_halves.h"
#include "engine/conversion/choice.h"
#include "engine/conversion/division_sweeps.h"
#include "engine/reference/chop.h"
#include "engine/reference/series.h"
#include "engine/series.h"
#include "engine/series/scalar_kernel.h"
#include "engine/tuning.h"
#include "engine/working_memory.h"
#include "support/conversions.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using conversions::expect_fast_ways_as_plain;
using conversions::sweeps_chop;
using oracle::power_of;

// Four cleared work buffers at a digit count, as CALCPI has them when the series starts, on a
// platform that gives the computation three threads.
struct Work {
    explicit Work(uint32_t digits) : host(3) {
        DIGITS = digits;
        CALCGOOGOLLEN();
        for (std::vector<uint32_t>* b : {&sum, &term, &power, &scale}) b->assign(GOOGOLLEN, 0);
        work_buffers = {sum.data(), term.data(), power.data(), scale.data()};
    }
    sim::Installed host;
    std::vector<uint32_t> sum, term, power, scale;
};

// --- the whole series --------------------------------------------------------------------------

class FastSeriesSum : public ::testing::TestWithParam<uint32_t> {};

// The sizes where the set-up product first needs a limb more (15 for x = 239, 73 for x = 57;
// again at 155876 and 157822), the pair denominator first passes a word in each series (82267,
// 115076, 155876), GOOGOLLEN reaches 16384 (157813) and the largest count; 82266, 115075 and
// 155875 stop one pair short of those.
TEST_P(FastSeriesSum, LeavesTheOracleSumTheScaleAndTheChunksOfThePlainConversion) {
    const uint32_t digits = GetParam();
    Work w(digits);
    RUVA();
    EXPECT_EQ(oracle::from_words(w.sum), oracle::series_sum(digits));
    EXPECT_EQ(oracle::from_words(w.scale), power_of(10, digits + 1));

    expect_fast_ways_as_plain(w.sum, chunk_count(digits), GOOGOLLEN);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FastSeriesSum,
                         ::testing::Values(5u, 8u, 9u, 10u, 15u, 44u, 73u, 100u, 1000u, 7919u,
                                           82266u, 82267u, 115075u, 115076u, 155875u, 155876u,
                                           157813u, 157822u),
                         [](const auto& info) { return std::to_string(info.param); });

// Sweeps a task and limbs a block, each below and above the default, at the first pair past
// k = 16384 of the last series and at the largest count: the same sum and chunks as the default
// wavefront, which the sizes above check against GMP and the plain conversion.
TEST(Wavefronts, OfOtherShapesLeaveTheSameSumAndChunks) {
    const team::Wavefront shapes[] = {
        {1, 64}, {fast::MAX_SWEEPS_PER_TASK, 64}, {8, 5}, {8, 100000}};
    for (const uint32_t digits : {155876u, 157822u}) {
        Work w(digits);
        fast_series(w.sum.data(), w.scale.data(), fast::SERIES_WAVEFRONT);
        const auto count = static_cast<uint16_t>((digits + 8) / 9 + 1);
        const std::vector<uint32_t> sum = w.sum;
        const conversions::Converted usual =
            conversions::convert(w.sum, count, GOOGOLLEN, sweeps_chop);
        for (const team::Wavefront shape : shapes) {
            SCOPED_TRACE(testing::Message() << digits << " decimals, " << shape.sweeps_per_task
                                            << " sweeps a task, blocks of " << shape.block_limbs);
            Work again(digits);
            fast_series(again.sum.data(), again.scale.data(), shape);
            ASSERT_EQ(again.sum, sum);
            std::vector<uint32_t> chunks(count, 0xDEADBEEFu);
            EXPECT_EQ(fast_chop(count, GOOGOLLEN, again.sum.data(), chunks.data(), shape),
                      usual.top);
            EXPECT_EQ(chunks, usual.chunks);
            EXPECT_EQ(again.sum, usual.value);
        }
    }
}

TEST(FastSeries, LeavesTheSameWordsAsThePlainSeries) {
    std::mt19937 rng(20260);
    std::vector<uint32_t> sizes = {5,  6,  7,  8,  9,  10,  11,  12,  15,
                                   16, 17, 43, 44, 45, 100, 101, 1000};
    for (int i = 0; i < 12; ++i)
        sizes.push_back(std::uniform_int_distribution<uint32_t>(5, 12000)(rng));
    for (const uint32_t digits : sizes) {
        SCOPED_TRACE(digits);
        Work plain(digits);
        plain_series();
        const std::vector<uint32_t> plain_sum = plain.sum;
        const std::vector<uint32_t> plain_scale = plain.scale;
        Work fast_way(digits);
        RUVA();
        EXPECT_EQ(fast_way.sum, plain_sum);
        EXPECT_EQ(fast_way.scale, plain_scale);
    }
}

}  // namespace
