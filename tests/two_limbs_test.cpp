// The two-limb stand-in for a 128-bit type, against GMP.
#include "engine/limbs/two_limbs.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "support/oracle.h"

namespace {

mpz_class from_limb(uint64_t v) { return oracle::from_limbs(&v, 1); }

// Each operation modulo 2^128 on edge and random limbs, and the order; the division by a limb as
// well with a quotient wider than a limb.
TEST(TwoLimbs, AddsMultipliesShiftsAndDividesAsGmpDoes) {
    std::mt19937_64 rng(128);
    std::vector<uint64_t> limbs = {0,           1, 2, 0xFFFFFFFFu, 0x100000000u, uint64_t{1} << 63,
                                   ~uint64_t{0}};
    // The shift grows by 8 bits a turn, so the random limbs run from up to 64 significant bits
    // down to at most 8.
    for (int i = 0; i < 8; ++i) limbs.push_back(rng() >> (i * 8));
    const mpz_class wrap = mpz_class(1) << 128;
    const auto of = [](fast::TwoLimbs v) {
        const uint64_t l[2] = {v.lo, v.hi};
        return oracle::from_limbs(l, 2);
    };
    for (const uint64_t hi : limbs) {
        for (const uint64_t lo : limbs) {
            const fast::TwoLimbs x{hi, lo};
            const mpz_class big_x = of(x);
            for (const uint64_t m : limbs) {
                SCOPED_TRACE(::testing::Message() << hi << " " << lo << " " << m);
                // y takes x's low limb as its high one, so three loops put edge values in every
                // limb of both operands; x == y comes up when hi, lo and m are equal.
                const fast::TwoLimbs y{lo, m};
                const mpz_class big_y = of(y);
                EXPECT_EQ(of(fast::multiply_limbs(lo, m)), from_limb(lo) * from_limb(m));
                EXPECT_EQ(of(x + y), mpz_class((big_x + big_y) % wrap));
                // GMP's % keeps the sign of the dividend, so wrap is added first: 0 - 1 must give
                // 2^128 - 1, not -1.
                EXPECT_EQ(of(x - y), mpz_class((big_x - big_y + wrap) % wrap));
                fast::TwoLimbs less = x;
                EXPECT_EQ(of(--less), mpz_class((big_x - 1 + wrap) % wrap));
                EXPECT_EQ(x < y, big_x < big_y);
                EXPECT_EQ(x == y, big_x == big_y);
                EXPECT_EQ(of(x * y), mpz_class((big_x * big_y) % wrap));
                EXPECT_EQ(of(x | y), mpz_class(big_x | big_y));
                // Zero is among the limbs, and GMP cannot divide by it either.
                if (m != 0) {
                    // With hi >= m the quotient needs both limbs: hi = 1, lo = 0, m = 1 gives
                    // 2^64.
                    EXPECT_EQ(of(x / m), mpz_class(big_x / from_limb(m)));
                    EXPECT_EQ(from_limb(x % m), mpz_class(big_x % from_limb(m)));
                }
            }
            // From 64 on, the result draws on one limb alone; 0 and 64 matter because shifting a
            // 64-bit value by 64 is undefined in C++.
            for (const int s : {0, 1, 26, 32, 63, 64, 65, 127}) {
                EXPECT_EQ(of(x << s), mpz_class((big_x << s) % wrap)) << s;
                EXPECT_EQ(of(x >> s), mpz_class(big_x >> s)) << s;
            }
        }
    }
}

}  // namespace
