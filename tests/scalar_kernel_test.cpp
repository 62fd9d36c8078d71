// The scalar kernel's sweep of eight pairs on its own, against GMP.
#include "engine/series/scalar_kernel.h"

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

#include "support/oracle.h"

namespace {

using oracle::power_of;
using oracle::to_limbs;

mpz_class from_limb(uint64_t v) { return oracle::from_limbs(&v, 1); }

struct SweepCase {
    uint32_t x;
    uint32_t k;
    size_t n;
    const char* value;  // "random", "ones", "one", "below x^4", "d1 x^4", "below d1 x^4"
};

class Sweep : public ::testing::TestWithParam<SweepCase> {};

mpz_class sweep_power(const SweepCase& c, std::mt19937_64& rng) {
    const std::string v = c.value;
    const mpz_class x4 = power_of(c.x, 4);
    const uint64_t a = 4 * uint64_t{c.k + 1} + 1;
    const mpz_class d1x4 = x4 * from_limb(a * (a + 2));
    if (v == "ones") return (mpz_class(1) << (64 * c.n)) - 1;
    if (v == "one") return 1;
    if (v == "below x^4") return x4 - 1;
    if (v == "d1 x^4") return d1x4;
    if (v == "below d1 x^4") return d1x4 - 1;
    std::vector<uint64_t> limbs(c.n);
    for (uint64_t& l : limbs) l = rng();
    return oracle::from_limbs(limbs.data(), limbs.size());
}

// Both ways: added over a sum whose limbs just above the value are all ones, so that the
// carry goes up through them; taken away from a sum whose limbs there are zeros.
TEST_P(Sweep, FoldsItsTermsAndLeavesThePowerOfThePairAfterThem) {
    const SweepCase& c = GetParam();
    std::mt19937_64 rng(c.k * 131 + c.n * 7 + c.x);
    const mpz_class p = sweep_power(c, rng);
    const size_t n = std::max<size_t>(1, (mpz_sizeinbase(p.get_mpz_t(), 2) + 63) / 64);
    ASSERT_LE(n, c.n);
    const mpz_class x4 = power_of(c.x, 4);
    mpz_class terms = 0;
    mpz_class pj = p;
    for (uint32_t j = 0; j < fast::SWEEP_PAIRS; ++j) {
        const uint64_t a = 4 * uint64_t{c.k + j} + 1;
        const uint64_t b = a + 2;
        terms += pj * from_limb(b * c.x * c.x - a) / from_limb(a * b);
        pj /= x4;
    }
    const fast::SweepDivisors divisors = fast::sweep_divisors(c.k, c.x);
    const size_t limbs = n + fast::LIMB_PAD;
    for (const bool subtract : {false, true}) {
        SCOPED_TRACE(subtract ? "subtract" : "add");
        std::vector<uint64_t> low(n);
        for (uint64_t& l : low) l = rng();
        mpz_class start = oracle::from_limbs(low.data(), n);
        if (subtract) {
            start += mpz_class(1) << (64 * (n + 3));
        } else {
            start += ((mpz_class(1) << (64 * 3)) - 1) << (64 * n);
        }
        std::vector<uint64_t> sum(limbs);
        to_limbs(start, sum.data(), limbs);
        std::vector<uint64_t> power(n + fast::STAGES + 2, 0x5A5A5A5A5A5A5A5Au);
        to_limbs(p, power.data(), n);

        fast::sweep_pairs(sum.data(), limbs, power.data(), n, divisors, subtract);

        const mpz_class want = subtract ? mpz_class(start - terms) : mpz_class(start + terms);
        EXPECT_EQ(oracle::from_limbs(sum.data(), limbs), want);
        // The stages above write zeros over the limbs above the power, and nothing higher.
        const size_t written = n + fast::STAGES - 1;
        EXPECT_EQ(oracle::from_limbs(power.data(), written), pj);
        for (size_t i = written; i < power.size(); ++i) EXPECT_EQ(power[i], 0x5A5A5A5A5A5A5A5Au);
    }
}

// k up to the last sweep of each series at 157822 decimals; for x = 239 from about k = 13300
// on the divisor x^4 d_(k+1) has its top bit set.
INSTANTIATE_TEST_SUITE_P(
    Operands, Sweep,
    ::testing::Values(SweepCase{18, 0, 1, "one"}, SweepCase{18, 0, 1, "below x^4"},
                      SweepCase{18, 0, 1, "random"}, SweepCase{18, 0, 2, "ones"},
                      SweepCase{18, 5, 3, "d1 x^4"}, SweepCase{18, 5, 3, "below d1 x^4"},
                      SweepCase{18, 16380, 17, "random"}, SweepCase{18, 31428, 8192, "random"},
                      SweepCase{57, 0, 1, "below x^4"}, SweepCase{57, 22468, 2, "ones"},
                      SweepCase{57, 100, 8192, "random"}, SweepCase{57, 9, 1, "below d1 x^4"},
                      SweepCase{239, 0, 1, "one"}, SweepCase{239, 0, 8192, "ones"},
                      SweepCase{239, 15000, 3, "d1 x^4"}, SweepCase{239, 15000, 5, "random"},
                      SweepCase{239, 16586, 2, "below d1 x^4"},
                      SweepCase{239, 16586, 8192, "random"}),
    [](const auto& info) {
        std::ostringstream name;
        name << "x" << info.param.x << "_k" << info.param.k << "_n" << info.param.n << "_";
        for (const char* ch = info.param.value; *ch != 0; ++ch) {
            name << (std::isalnum(static_cast<unsigned char>(*ch)) != 0 ? *ch : '_');
        }
        return name.str();
    });

}  // namespace
