// The division sweeps of the conversion (fast_chop): one sweep against GMP, and the whole
// conversion against the word-by-word one.
#include "engine/conversion/division_sweeps.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "core/runvars.h"
#include "support/conversions.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using conversions::expect_fast_ways_as_plain;
using fast::u128;
using oracle::power_of;
using oracle::to_limbs;

mpz_class from_u128(u128 v) {
    const uint64_t limbs[2] = {static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64)};
    return oracle::from_limbs(limbs, 2);
}

TEST(ChopSweep, GivesFourBase10To27DigitsAndTheQuotient) {
    std::mt19937_64 rng(1992);
    const mpz_class b27 = power_of(10, 27);
    std::vector<mpz_class> values = {0,
                                     1,
                                     b27 - 1,
                                     b27,
                                     b27 * b27,
                                     power_of(10, 108) - 1,
                                     power_of(10, 108),
                                     (mpz_class(1) << 128) - 1};
    for (const size_t n : {1, 2, 3, 7, 8192}) {
        std::vector<uint64_t> limbs(n);
        for (uint64_t& l : limbs) l = rng();
        values.push_back(oracle::from_limbs(limbs.data(), n));
    }
    for (const mpz_class& v : values) {
        SCOPED_TRACE(v.get_str().substr(0, 40));
        const size_t n = std::max<size_t>(1, (mpz_sizeinbase(v.get_mpz_t(), 2) + 63) / 64);
        std::vector<uint64_t> limbs(n + fast::CHOP_STAGES + 2, 0x5A5A5A5A5A5A5A5Au);
        to_limbs(v, limbs.data(), n);
        u128 digits[fast::CHOP_STAGES];

        fast::chop_sweep(limbs.data(), n, digits);

        mpz_class rest = v;
        for (const u128 d : digits) {
            EXPECT_EQ(from_u128(d), mpz_class(rest % b27));
            rest /= b27;
        }
        const size_t written = n + fast::CHOP_STAGES - 1;
        EXPECT_EQ(oracle::from_limbs(limbs.data(), written), rest);
        for (size_t i = written; i < limbs.size(); ++i) EXPECT_EQ(limbs[i], 0x5A5A5A5A5A5A5A5Au);
    }
}

// GOOGOLs of many widths with garbage above the used length and up to two zero words on top of
// the used words, the most the division loop trims in one division (with two, a small top word
// leaves a zero word on top after the first division); the value 0 among them, on four threads.
TEST(FastChop, GivesTheSameChunksTopIndexAndWordsAsThePlainConversion) {
    const sim::Installed host(4);
    std::mt19937_64 rng(314);
    const auto pick = [&](uint64_t lo, uint64_t hi) {
        return std::uniform_int_distribution<uint64_t>(lo, hi)(rng);
    };
    for (int i = 0; i < 400; ++i) {
        const auto g = static_cast<uint16_t>(i < 8 ? i + 1 : i == 399 ? 16384 : pick(1, 400));
        const auto n = static_cast<uint16_t>(i % 3 == 0 ? g : pick(1, g));
        const auto zeros =
            static_cast<uint16_t>(std::min<uint64_t>(n, i % 7 == 0 && n <= 2 ? n : pick(0, 2)));
        GOOGOLLEN = g;
        std::vector<uint32_t> value(g);
        for (uint32_t& w : value) w = static_cast<uint32_t>(rng());
        for (uint16_t j = 0; j < n; ++j) {
            uint32_t& w = value[g - n + j];
            if (j < zeros) {
                w = 0;
            } else if (i % 5 == 0) {
                w = 0xFFFFFFFFu;
            } else if (i % 11 == 0) {
                w = (j - zeros) % 2 == 0 ? 0xFFFFFFFFu
                                         : 0u;  // the top word below the zeros is not 0
            }
        }
        SCOPED_TRACE(::testing::Message() << "G " << g << " n " << n << " zeros " << zeros);
        const auto count = static_cast<uint16_t>(std::min<uint64_t>(2 * uint64_t{n} + 4, 65535));
        expect_fast_ways_as_plain(value, count, n);
        if (HasFailure()) return;  // the first value that differs says enough
    }
}

}  // namespace
