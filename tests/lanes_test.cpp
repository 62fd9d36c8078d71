// The lane step of the vector kernel: its portable model against 128-bit division on every
// machine, the vector units against the model where the processor has them.
#include "engine/limbs/lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/limbs/division_step.h"
#include "engine/series/vector_kernel.h"

namespace {

using fast::DIGIT_BASE;
using fast::DIGIT_MASK;
using fast::u128;

// One step: the remainder before (unshifted, below d) and the digit taken.
struct Operands {
    uint64_t d;
    uint64_t r;
    uint64_t u;
};

// Divisors of every length from 1 to 52 bits (2^k - 1, 2^k, 2^k + 1 and a random one) and
// the named edges; for each, remainders 0, d - 1 and random ones, digits all ones, zero and
// random, in chains of steps as a pass makes them, each step taking the remainder the one
// before left.
std::vector<Operands> chains_of_steps() {
    std::mt19937_64 rng(52);
    std::vector<uint64_t> divisors = {1,
                                      2,
                                      3,
                                      (uint64_t{1} << 51) - 1,
                                      uint64_t{1} << 51,
                                      (uint64_t{1} << 51) + 1,
                                      DIGIT_BASE - 1,
                                      DIGIT_BASE - 2,
                                      104976,
                                      10556001,
                                      3262808641u,
                                      uint64_t{125763} * 125765};
    for (unsigned bits = 1; bits <= 52; ++bits) {
        const uint64_t top = uint64_t{1} << (bits - 1);
        for (const uint64_t d : {2 * top - 1, top, top + 1, top | (rng() & (top - 1))}) {
            if (d < DIGIT_BASE) divisors.push_back(d);
        }
    }
    std::vector<Operands> steps;
    for (const uint64_t d : divisors) {
        for (int chain = 0; chain < 9; ++chain) {
            uint64_t r = chain % 3 == 0 ? 0 : chain % 3 == 1 ? d - 1 : rng() % d;
            for (int i = 0; i < 24; ++i) {
                const uint64_t u = chain < 3 ? DIGIT_MASK : chain < 6 ? rng() & DIGIT_MASK : 0;
                steps.push_back({d, r, u});
                r = static_cast<uint64_t>(((u128{r} << 52) | u) % d);
            }
        }
    }
    return steps;
}

TEST(LaneStep, ModelGivesTheQuotientAndRemainderAndMakesBothCorrections) {
    uint64_t firsts = 0;
    uint64_t seconds = 0;
    const std::vector<Operands> steps = chains_of_steps();
    for (const Operands& o : steps) {
        const fast::LaneDivisor d = fast::make_lane_divisor(o.d);
        ASSERT_GE(d.dn, DIGIT_BASE / 2);
        ASSERT_LT(d.dn, DIGIT_BASE);
        const u128 dividend = (u128{o.r} << 52) | o.u;
        uint64_t rn = o.r << d.shift;
        const fast::LaneStep s = fast::lane_step(rn, o.u, d);
        ASSERT_EQ(s.q, static_cast<uint64_t>(dividend / o.d)) << o.d << " " << o.r << " " << o.u;
        ASSERT_EQ(fast::lane_remainder(rn, d), static_cast<uint64_t>(dividend % o.d))
            << o.d << " " << o.r << " " << o.u;
        firsts += s.first;
        seconds += s.second;
    }
    // Each correction is made, and neither on every step.
    EXPECT_GT(firsts, 0u);
    EXPECT_LT(firsts, steps.size());
    EXPECT_GT(seconds, 0u);
    EXPECT_LT(seconds, steps.size());
}

TEST(LaneStep, ReciprocalIsTheLargestThatDoesNotPassTheSquareOfTheBase) {
    for (const uint64_t d :
         {uint64_t{1}, uint64_t{3}, uint64_t{104976}, DIGIT_BASE / 2 + 1, DIGIT_BASE - 1}) {
        const fast::LaneDivisor ld = fast::make_lane_divisor(d);
        const u128 square = u128{1} << 104;
        const u128 v = u128{ld.v} + DIGIT_BASE;
        EXPECT_LE(v * ld.dn, square - 1) << d;
        EXPECT_GT((v + 1) * ld.dn, square - 1) << d;
    }
}

TEST(LaneDigits, LimbsToDigitsAndBackKeepTheValue) {
    std::mt19937_64 rng(64);
    for (const size_t n : {1, 2, 3, 13, 14, 100}) {
        std::vector<uint64_t> limbs(n);
        for (uint64_t& l : limbs) l = rng();
        if (n == 3) limbs.assign(n, ~uint64_t{0});
        std::vector<uint64_t> digits(fast::digits_for(n) + 1, 0);
        fast::limbs_to_digits(digits.data(), limbs.data(), n);
        for (const uint64_t digit : digits) ASSERT_LT(digit, DIGIT_BASE);
        std::vector<uint64_t> back(n);
        fast::digits_to_limbs(back.data(), n, digits.data(), digits.size());
        EXPECT_EQ(back, limbs) << n;
    }
}

// Eight lanes at a time, each lane another step of the list, so that lanes with and without
// each correction stand side by side.
TEST(VectorLaneStep, EveryLaneGivesTheModelsQuotientAndRemainder) {
#ifndef RUVA_VECTOR_SERIES
    GTEST_SKIP() << "this build has no vector kernel (not x86-64, or the portable kernels)";
#else
    if (!fast::vector_units_present()) {
        GTEST_SKIP() << "this processor has no AVX-512 IFMA: the vector kernel cannot run here";
    }
    const std::vector<Operands> steps = chains_of_steps();
    uint64_t firsts = 0;
    uint64_t seconds = 0;
    for (size_t at = 0; at < steps.size(); at += 3) {
        uint64_t rn[fast::LANES], u[fast::LANES], q[fast::LANES];
        uint64_t model_rn[fast::LANES], model_q[fast::LANES];
        fast::LaneDivisor d[fast::LANES];
        for (int i = 0; i < fast::LANES; ++i) {
            const Operands& o = steps[(at + 7 * i) % steps.size()];
            d[i] = fast::make_lane_divisor(o.d);
            rn[i] = model_rn[i] = o.r << d[i].shift;
            u[i] = o.u;
            const fast::LaneStep s = fast::lane_step(model_rn[i], o.u, d[i]);
            model_q[i] = s.q;
            firsts += s.first;
            seconds += s.second;
        }
        fast::vector_lane_steps(rn, u, d, q);
        for (int i = 0; i < fast::LANES; ++i) {
            ASSERT_EQ(q[i], model_q[i]) << "lane " << i << " d " << d[i].d << " u " << u[i];
            ASSERT_EQ(rn[i], model_rn[i]) << "lane " << i << " d " << d[i].d << " u " << u[i];
        }
    }
    EXPECT_GT(firsts, 0u);
    EXPECT_GT(seconds, 0u);
#endif
}

}  // namespace
