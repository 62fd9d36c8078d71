// The products of limb arrays and the powers of five against GMP.
#include "engine/limbs/multiply.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/limbs/arrays.h"
#include "engine/limbs/powers.h"
#include "support/oracle.h"

namespace {

constexpr uint64_t GUARD = 0x5A5A5A5A5A5A5A5Au;

// Operands that make the carries and the signs of Karatsuba's differences go every way: random
// limbs, all ones, a single top bit, and halves equal but for the last limb.
std::vector<uint64_t> operand(size_t n, int kind, std::mt19937_64& rng) {
    std::vector<uint64_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        switch (kind) {
            case 0:
                v[i] = rng();
                break;
            case 1:
                v[i] = ~uint64_t{0};
                break;
            case 2:
                v[i] = i + 1 == n ? uint64_t{1} << 63 : 0;
                break;
            default:
                v[i] = i < (n + 1) / 2 ? rng() : v[i - (n + 1) / 2];
                break;
        }
    }
    if (kind == 3 && n > 1) v[0] ^= 1;
    return v;
}

// Every length below and around the splits that the thresholds make, and some large ones; the
// product's array is guarded on both sides.
TEST(Multiply, GivesGmpsProductForBalancedAndUnbalancedOperands) {
    std::mt19937_64 rng(4242);
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 3 * fast::KARATSUBA_LIMBS; ++n) lengths.push_back(n);
    for (size_t n : {127, 128, 129, 255, 257, 1000, 2048, 2863, 4097}) lengths.push_back(n);
    std::vector<uint64_t> scratch(fast::multiply_scratch(8192));
    for (const size_t an : lengths) {
        for (const size_t bn : {size_t{1}, an / 3 + 1, an / 2 + 1, an - an / 7, an}) {
            if (bn > an || bn == 0) continue;
            const int kind = static_cast<int>((an + bn) % 4);
            SCOPED_TRACE(::testing::Message() << an << " x " << bn << " kind " << kind);
            const std::vector<uint64_t> a = operand(an, kind, rng);
            const std::vector<uint64_t> b = operand(bn, (kind + 1) % 4, rng);
            std::vector<uint64_t> r(an + bn + 2, GUARD);
            fast::multiply(r.data() + 1, a.data(), an, b.data(), bn, scratch.data());
            ASSERT_EQ(oracle::from_limbs(r.data() + 1, an + bn),
                      oracle::from_limbs(a.data(), an) * oracle::from_limbs(b.data(), bn));
            ASSERT_EQ(r.front(), GUARD);
            ASSERT_EQ(r.back(), GUARD);
        }
    }
}

TEST(Square, GivesGmpsSquare) {
    std::mt19937_64 rng(2424);
    std::vector<uint64_t> scratch(fast::multiply_scratch(8192));
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 3 * fast::KARATSUBA_LIMBS; ++n) lengths.push_back(n);
    for (size_t n : {127, 128, 129, 1431, 2863, 4096}) lengths.push_back(n);
    for (const size_t n : lengths) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(::testing::Message() << n << " kind " << kind);
            const std::vector<uint64_t> a = operand(n, kind, rng);
            std::vector<uint64_t> r(2 * n + 2, GUARD);
            fast::square(r.data() + 1, a.data(), n, scratch.data());
            const mpz_class x = oracle::from_limbs(a.data(), n);
            ASSERT_EQ(oracle::from_limbs(r.data() + 1, 2 * n), x * x);
            ASSERT_EQ(r.front(), GUARD);
            ASSERT_EQ(r.back(), GUARD);
        }
    }
}

// Every exponent of the small scales, the steps from one limb to squares (27, 28), and the
// scales of the largest digit counts.
TEST(FivePower, IsGmpsPowerWithoutZerosOnTop) {
    std::vector<uint32_t> exponents;
    for (uint32_t e = 0; e <= 1200; ++e) exponents.push_back(e);
    for (uint32_t e : {4095u, 4096u, 4097u, 65536u, 82268u, 115077u, 157814u, 157823u})
        exponents.push_back(e);
    const size_t most = fast::five_power_limbs(157823) + 2;
    std::vector<uint64_t> r(most), other(most), scratch(fast::multiply_scratch(most));
    for (const uint32_t e : exponents) {
        SCOPED_TRACE(e);
        const size_t n = fast::five_power(r.data(), e, other.data(), scratch.data());
        mpz_class want;
        mpz_ui_pow_ui(want.get_mpz_t(), 5, e);
        ASSERT_EQ(n, (mpz_sizeinbase(want.get_mpz_t(), 2) + 63) / 64);  // GMP's limbs may be 32-bit
        ASSERT_LE(n, fast::five_power_limbs(e));
        ASSERT_EQ(oracle::from_limbs(r.data(), n), want);
    }
}

}  // namespace
