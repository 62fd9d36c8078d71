// The step and the product split of the double-precision kernels: their portable model against
// 128-bit integer arithmetic and GMP on every machine, and each width's vector units against
// the model where the processor has them.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/limbs/double_digits.h"
#include "engine/series/avx2_series.h"
#include "engine/series/avx512_series.h"
#include "engine/series/kernel_choice.h"

namespace {

using fast::DOUBLE_BASE;

// An integer held in a double, exactly (every double that is an integer is one).
mpz_class exact(double x) { return mpz_class(x); }

// One step: its divisor, the remainder before (|r| < d), the digit taken, and whether the
// step goes to the floor.
struct Operands {
    uint64_t d;
    int64_t r;
    int64_t u;
    bool to_floor;
};

// Divisors of every length from 1 to 40 bits (2^k - 1, 2^k, 2^k + 1 and a random one) and the
// series' own: x^4 of each series, the pair denominators of the first and the last pairs; for
// each, chains of steps as a pass makes them, each step taking the remainder the one before
// left, from remainders 0, d - 1, 1 - d and random ones, with digits at the edges of what a
// step takes (0, B - 1, 2^49, -2^49, -1) and random ones of either sign, some steps to the
// floor.
std::vector<Operands> chains_of_steps() {
    std::mt19937_64 rng(48);
    std::vector<uint64_t> divisors = {1,
                                      2,
                                      3,
                                      15,
                                      104976,
                                      10556001,
                                      3262808641u,
                                      uint64_t{125761} * 125763,
                                      uint64_t{1} << 40,
                                      (uint64_t{1} << 40) - 1};
    for (unsigned bits = 1; bits <= 40; ++bits) {
        const uint64_t top = uint64_t{1} << (bits - 1);
        for (const uint64_t d : {2 * top - 1, top, top + 1, top | (rng() & (top - 1))}) {
            divisors.push_back(d);
        }
    }
    const int64_t most = int64_t{1} << 49;
    const int64_t edges[] = {0, (int64_t{1} << 48) - 1, most, -most, -1};
    std::vector<Operands> steps;
    for (const uint64_t d : divisors) {
        const auto sd = static_cast<int64_t>(d);
        for (int chain = 0; chain < 12; ++chain) {
            int64_t r = chain % 4 == 0   ? 0
                        : chain % 4 == 1 ? sd - 1
                        : chain % 4 == 2 ? 1 - sd
                                         : static_cast<int64_t>(rng() % (2 * d - 1)) - (sd - 1);
            for (int i = 0; i < 24; ++i) {
                int64_t u = 0;
                if (chain < 5) {
                    u = edges[(chain + i) % 5];
                } else {
                    u = static_cast<int64_t>(rng() % (uint64_t{1} << 50)) - most;
                    if (u > most) u = most;
                }
                const bool to_floor = i % 5 == 4;
                steps.push_back({d, r, u, to_floor});
                // The next step's remainder: as the step leaves it, floor or not. The model's
                // own, so that the chain goes where a pass goes.
                double rd = static_cast<double>(r);
                fast::double_step(rd, static_cast<double>(u), fast::make_double_divisor(d),
                                  to_floor);
                r = static_cast<int64_t>(rd);
            }
        }
    }
    return steps;
}

TEST(DoubleStep, ModelKeepsTheNumberExactAndItsBoundsAndGivesTheFloorWhereAsked) {
    uint64_t corrected = 0, floors = 0, negative = 0;
    const std::vector<Operands> steps = chains_of_steps();
    for (const Operands& o : steps) {
        const fast::DoubleDivisor d = fast::make_double_divisor(o.d);
        const mpz_class dividend =
            exact(static_cast<double>(o.r)) * exact(DOUBLE_BASE) + exact(static_cast<double>(o.u));
        double r = static_cast<double>(o.r);
        const fast::DoubleStep s = fast::double_step(r, static_cast<double>(o.u), d, o.to_floor);
        ASSERT_EQ(s.q, std::floor(s.q));
        ASSERT_EQ(r, std::floor(r));
        ASSERT_EQ(s.biased, s.q + fast::ROUNDER);
        const mpz_class divisor = exact(d.d);
        const auto message = [&] {
            return testing::Message() << "d " << o.d << " r " << o.r << " u " << o.u;
        };
        ASSERT_EQ(exact(s.q) * divisor + exact(r), dividend) << message();
        if (o.to_floor) {
            mpz_class floor;
            mpz_fdiv_q(floor.get_mpz_t(), dividend.get_mpz_t(), divisor.get_mpz_t());
            ASSERT_EQ(exact(s.q), floor) << message();
            ASSERT_GE(r, 0) << message();
            ++floors;
        } else {
            // The nearest quotient, off N / d by less than 0.69: |N - q d| < 0.69 d.
            ASSERT_LT(std::fabs(r), 0.69 * d.d) << message();
            negative += r < 0;
        }
        ASSERT_LT(std::fabs(r), static_cast<double>(o.d)) << message();
        if (o.d >= 65536) {
            ASSERT_LE(std::fabs(s.q), fast::MOST_DIGIT) << message();
        }
        corrected += s.corrected;
    }
    // The floor's correction is made, and not at every step taken to the floor; remainders of
    // either sign are left.
    EXPECT_GT(corrected, 0u);
    EXPECT_LT(corrected, floors);
    EXPECT_GT(negative, 0u);
    EXPECT_LT(negative, steps.size() - floors);
}

// A chain over a whole number, top digit first and its last step to the floor, gives the floor
// of the quotient and its remainder, whatever the signs of its digits; the quotient's digits
// reach at most one above those of the quotient in [0, B) (what a pass counts on when it reads
// one digit more than its power has).
TEST(DoubleStep, AChainGivesTheFloorAndItsDigitsReachOneAboveAtMost) {
    std::mt19937_64 rng(49);
    const mpz_class base = mpz_class(1) << 48;
    for (const uint64_t d : {uint64_t{104976}, uint64_t{10556001}, uint64_t{3262808641u}}) {
        const fast::DoubleDivisor dd = fast::make_double_divisor(d);
        for (int trial = 0; trial < 200; ++trial) {
            // Digits of the last trials as a chain leaves them: from -2^48 to 2^48.
            const size_t n = 1 + rng() % 12;
            std::vector<double> digits(n + 2, 0.0);
            mpz_class value = 0;
            for (size_t i = n; i-- > 0;) {
                const auto span = trial % 2 == 0 ? uint64_t{1} << 48 : uint64_t{1} << 49;
                const int64_t u =
                    static_cast<int64_t>(rng() % span) - (trial % 2 == 0 ? 0 : int64_t{1} << 48);
                digits[i] = static_cast<double>(u);
                value = value * base + mpz_class(static_cast<double>(u));
            }
            if (value < 0) continue;
            double r = 0;
            std::vector<double> q(n + 2, 0.0);
            for (size_t i = n + 2; i-- > 0;) {
                q[i] = fast::double_step(r, digits[i], dd, i == 0).q;
            }
            mpz_class quotient = 0;
            for (size_t i = n + 2; i-- > 0;) quotient = quotient * base + mpz_class(q[i]);
            const mpz_class want = value / mpz_class(static_cast<double>(d));
            ASSERT_EQ(quotient, want) << d << " " << value;
            ASSERT_EQ(mpz_class(r), value - want * mpz_class(static_cast<double>(d)));
            size_t canonical = 0;
            for (mpz_class v = want; v != 0; v /= base) ++canonical;
            for (size_t i = canonical + 1; i < q.size(); ++i) ASSERT_EQ(q[i], 0.0) << i;
        }
    }
}

TEST(DoubleStep, ProductSplitsIntoAMultipleOfTheBaseAndALowPartOfHalfOfIt) {
    const double most = fast::MOST_DIGIT;
    std::mt19937_64 rng(50);
    std::vector<double> as = {0, 1, -1, most, -most, DOUBLE_BASE - 1, -(DOUBLE_BASE - 1)};
    std::vector<double> ms = {0, 1, 4294967295.0, 971, 3790197602.0};
    for (int i = 0; i < 200; ++i) {
        as.push_back(static_cast<double>(static_cast<int64_t>(rng() % (uint64_t{1} << 50)) -
                                         (int64_t{1} << 49)));
        ms.push_back(static_cast<double>(rng() % (uint64_t{1} << 32)));
    }
    for (const double a : as) {
        for (const double m : ms) {
            const fast::DoubleProduct p = fast::split_product(a + fast::ROUNDER, m);
            // The high part comes with ROUNDER m, as the passes gather it.
            const mpz_class high = exact(p.high) - exact(fast::ROUNDER) * exact(m);
            ASSERT_TRUE(mpz_divisible_2exp_p(high.get_mpz_t(), 48)) << a << " " << m;
            ASSERT_EQ(high + exact(p.low), exact(a) * exact(m)) << a << " " << m;
            ASSERT_LE(std::fabs(p.low), 0x1p47) << a << " " << m;
        }
    }
}

TEST(DoubleDigits, LimbsToDigitsAndBackKeepTheValue) {
    std::mt19937_64 rng(64);
    for (const size_t n : {1, 2, 3, 4, 13, 14, 100}) {
        std::vector<uint64_t> limbs(n);
        for (uint64_t& l : limbs) l = rng();
        if (n == 3) limbs.assign(n, ~uint64_t{0});
        std::vector<double> digits(fast::double_digits_for(n) + 1, 0.0);
        fast::limbs_to_double_digits(digits.data(), limbs.data(), n);
        std::vector<int64_t> words(digits.size());
        for (size_t i = 0; i < digits.size(); ++i) {
            ASSERT_GE(digits[i], 0);
            ASSERT_LT(digits[i], DOUBLE_BASE);
            // Off by a borrow and a carry, as a thread's sum may be before it is carried.
            words[i] = static_cast<int64_t>(digits[i]);
        }
        if (words.size() > 2) {
            words[0] -= 1;
            words[1] += int64_t{1} << 48;
            words[1] -= 3;
        }
        std::vector<uint64_t> back(n);
        fast::carry_double_digits(words.data(), words.size());
        fast::double_digits_to_limbs(back.data(), n, words.data(), words.size());
        if (words.size() > 2) {
            // -1 at digit 0 and +2^48 - 3 at digit 1: the value less 1, plus 2^96, less 3 2^48.
            mpz_class want;
            mpz_import(want.get_mpz_t(), n, -1, sizeof(uint64_t), 0, 0, limbs.data());
            want += (mpz_class(1) << 96) - 3 * (mpz_class(1) << 48) - 1;
            want %= mpz_class(1) << (64 * n);
            mpz_class got;
            mpz_import(got.get_mpz_t(), n, -1, sizeof(uint64_t), 0, 0, back.data());
            EXPECT_EQ(got, want) << n;
        } else {
            EXPECT_EQ(back, limbs) << n;
        }
    }
}

// Each width's lanes at a time, each lane another step of the list, so that lanes with and
// without the floor's correction, and of either sign, stand side by side.
struct Width {
    const char* name;
    int lanes;
    fast::SeriesKernel kernel;
    void (*steps)(double* r, const double* u, const fast::DoubleDivisor* d, const bool* to_floor,
                  double* q);
};

// The width by its name in failure messages, not as the bytes of the case.
void PrintTo(const Width& w, std::ostream* os) { *os << w.name; }

class VectorStep : public ::testing::TestWithParam<Width> {};

TEST_P(VectorStep, EveryLaneGivesTheModelsQuotientAndRemainder) {
    const Width& w = GetParam();
    if (w.steps == nullptr) {
        GTEST_SKIP() << "this build has no double-precision passes (not x86-64, or the portable "
                        "kernels)";
    }
    if (!fast::runs(fast::processor_features(), w.kernel)) {
        GTEST_SKIP() << "this processor (or its system) has not the " << w.name
                     << " instructions: that pass cannot run here";
    }
    const std::vector<Operands> steps = chains_of_steps();
    uint64_t corrected = 0;
    for (size_t at = 0; at < steps.size(); at += 3) {
        double r[8], u[8], q[8], model_r[8], model_q[8];
        bool to_floor[8];
        fast::DoubleDivisor d[8];
        for (int i = 0; i < w.lanes; ++i) {
            const Operands& o = steps[(at + 7 * i) % steps.size()];
            d[i] = fast::make_double_divisor(o.d);
            r[i] = model_r[i] = static_cast<double>(o.r);
            u[i] = static_cast<double>(o.u);
            to_floor[i] = o.to_floor;
            const fast::DoubleStep s = fast::double_step(model_r[i], u[i], d[i], o.to_floor);
            model_q[i] = s.q;
            corrected += s.corrected;
        }
        w.steps(r, u, d, to_floor, q);
        for (int i = 0; i < w.lanes; ++i) {
            ASSERT_EQ(q[i], model_q[i]) << "lane " << i << " d " << d[i].d << " u " << u[i];
            ASSERT_EQ(r[i], model_r[i]) << "lane " << i << " d " << d[i].d << " u " << u[i];
        }
    }
    EXPECT_GT(corrected, 0u);
}

#ifdef RUVA_DOUBLE_PASSES
constexpr Width WIDTHS[] = {
    {"AVX2 and FMA", 4, fast::SeriesKernel::AVX2, fast::avx2_lane_steps},
    {"AVX-512 F and DQ", 8, fast::SeriesKernel::AVX512, fast::avx512_lane_steps}};
#else
constexpr Width WIDTHS[] = {{"AVX2 and FMA", 4, fast::SeriesKernel::AVX2, nullptr},
                            {"AVX-512 F and DQ", 8, fast::SeriesKernel::AVX512, nullptr}};
#endif

INSTANTIATE_TEST_SUITE_P(Widths, VectorStep, ::testing::ValuesIn(WIDTHS), [](const auto& info) {
    return std::to_string(info.param.lanes) + "_lanes";
});

}  // namespace
