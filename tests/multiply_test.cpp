// The products of limb arrays and the powers of five against GMP.
#include "engine/limbs/multiply.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "engine/limbs/arrays.h"
#include "engine/limbs/powers.h"
#include "support/oracle.h"

namespace {

constexpr uint64_t GUARD = 0x5A5A5A5A5A5A5A5Au;

constexpr int KINDS = 8;

// Operands that make the carries and the signs of Karatsuba's differences and of the values at
// -1 and -2 of Toom-Cook 3 and 4 go every way: random limbs, all ones, a single top bit, halves
// equal but for the last limb, a middle third of all ones over zeros (a0 - a1 + a2 < 0), equal
// low and middle thirds under a zero top (a0 - a1 + a2 = 0), odd quarters of all ones over
// zeros (a(-1) and a(-2) of four pieces below zero), and four equal quarters (a(-1) = 0), the
// thirds and quarters cut where Toom-Cook cuts them.
std::vector<uint64_t> operand(size_t n, int kind, std::mt19937_64& rng) {
    std::vector<uint64_t> v(n);
    const size_t third = (n + 2) / 3;
    const size_t quarter = (n + 3) / 4;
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
            case 3:
                v[i] = i < (n + 1) / 2 ? rng() : v[i - (n + 1) / 2];
                break;
            case 4:
                v[i] = i >= third && i < 2 * third ? ~uint64_t{0} : 0;
                break;
            case 5:
                v[i] = i < third ? rng() : i < 2 * third ? v[i - third] : 0;
                break;
            case 6:
                v[i] = (i / quarter) % 2 == 1 ? ~uint64_t{0} : 0;
                break;
            default:
                v[i] = i < quarter ? rng() : v[i - quarter];
                break;
        }
    }
    if (kind == 3 && n > 1) v[0] ^= 1;
    return v;
}

// The lengths of the operands: every one up to three times Karatsuba's threshold, each side of
// Toom-Cook 3's and of the sizes where its thirds cross a threshold themselves (with every
// remainder modulo 3), and some large ones.
std::vector<size_t> product_lengths() {
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 3 * fast::KARATSUBA_LIMBS; ++n) lengths.push_back(n);
    for (const size_t t : {fast::TOOM3_LIMBS, fast::TOOM3_SQUARE_LIMBS, 3 * fast::TOOM3_LIMBS,
                           fast::TOOM4_LIMBS, fast::TOOM4_SQUARE_LIMBS, 4 * fast::TOOM4_LIMBS}) {
        for (size_t n = t - 3; n <= t + 3; ++n) lengths.push_back(n);
    }
    for (size_t n : {255, 257, 1000, 2048, 2863, 4097}) lengths.push_back(n);
    return lengths;
}

// A product's array and its scratch of exactly the limbs that the contract gives, each guarded
// on both sides.
struct Guarded {
    std::vector<uint64_t> r;
    std::vector<uint64_t> scratch;
    Guarded(size_t limbs, size_t scratch_limbs)
        : r(limbs + 2, GUARD), scratch(scratch_limbs + 2, GUARD) {}
    uint64_t* out() { return r.data() + 1; }
    uint64_t* room() { return scratch.data() + 1; }
    bool intact() const {
        return r.front() == GUARD && r.back() == GUARD && scratch.front() == GUARD &&
               scratch.back() == GUARD;
    }
};

TEST(Multiply, GivesGmpsProductForBalancedAndUnbalancedOperands) {
    std::mt19937_64 rng(4242);
    for (const size_t an : product_lengths()) {
        for (const size_t bn : {size_t{1}, an / 3 + 1, an / 2 + 1, an - an / 7, an}) {
            if (bn > an || bn == 0) continue;
            const int kind = static_cast<int>((an + bn) % KINDS);
            SCOPED_TRACE(::testing::Message() << an << " x " << bn << " kind " << kind);
            const std::vector<uint64_t> a = operand(an, kind, rng);
            const std::vector<uint64_t> b = operand(bn, (kind + 1) % KINDS, rng);
            Guarded g(an + bn, fast::multiply_scratch(an));
            fast::multiply(g.out(), a.data(), an, b.data(), bn, g.room());
            ASSERT_EQ(oracle::from_limbs(g.out(), an + bn),
                      oracle::from_limbs(a.data(), an) * oracle::from_limbs(b.data(), bn));
            ASSERT_TRUE(g.intact());
        }
    }
}

// Every kind of operand against every other at the balanced lengths, so that the signs of the
// values at -1 and -2 in Toom-Cook 3 and 4 and of the differences in Karatsuba's meet in each
// combination, with every remainder of the length modulo 3 and 4.
TEST(Multiply, GivesGmpsProductForEveryPairOfKinds) {
    std::mt19937_64 rng(4343);
    for (const size_t n :
         {fast::KARATSUBA_LIMBS, fast::TOOM3_LIMBS, fast::TOOM3_LIMBS + 1, fast::TOOM3_LIMBS + 2,
          3 * fast::TOOM3_LIMBS + 1, fast::TOOM4_LIMBS, fast::TOOM4_LIMBS + 1,
          fast::TOOM4_LIMBS + 2, fast::TOOM4_LIMBS + 3, size_t{1500}}) {
        for (int ka = 0; ka < KINDS; ++ka) {
            for (int kb = 0; kb < KINDS; ++kb) {
                SCOPED_TRACE(::testing::Message() << n << " limbs, kinds " << ka << " " << kb);
                const std::vector<uint64_t> a = operand(n, ka, rng);
                const std::vector<uint64_t> b = operand(n, kb, rng);
                Guarded g(2 * n, fast::multiply_scratch(n));
                fast::multiply(g.out(), a.data(), n, b.data(), n, g.room());
                ASSERT_EQ(oracle::from_limbs(g.out(), 2 * n),
                          oracle::from_limbs(a.data(), n) * oracle::from_limbs(b.data(), n));
                ASSERT_TRUE(g.intact());
            }
        }
    }
}

// Each form of the schoolbook product against GMP's at every shape it meets: both lengths up
// to past Karatsuba's threshold, the longer first.
TEST(Schoolbook, EveryFormGivesGmpsProduct) {
    using Form = void (*)(uint64_t*, const uint64_t*, size_t, const uint64_t*, size_t);
    struct Named {
        const char* name;
        Form form;
    };
    std::vector<Named> forms = {{"portable", fast::portable_schoolbook}};
#if defined(__x86_64__)
    forms.push_back({"x86-64", fast::x86_schoolbook});
    if (fast::adx_present()) forms.push_back({"adx", fast::adx_schoolbook});
#endif
    std::mt19937_64 rng(99);
    for (const Named& f : forms) {
        for (size_t an = 1; an <= fast::KARATSUBA_LIMBS + 9; ++an) {
            for (size_t bn = 1; bn <= an; ++bn) {
                const int kind = static_cast<int>((an * 7 + bn) % KINDS);
                SCOPED_TRACE(::testing::Message()
                             << f.name << ", " << an << " x " << bn << " kind " << kind);
                const std::vector<uint64_t> a = operand(an, kind, rng);
                const std::vector<uint64_t> b = operand(bn, (kind + 1) % KINDS, rng);
                std::vector<uint64_t> r(an + bn + 2, GUARD);
                f.form(r.data() + 1, a.data(), an, b.data(), bn);
                ASSERT_EQ(oracle::from_limbs(r.data() + 1, an + bn),
                          oracle::from_limbs(a.data(), an) * oracle::from_limbs(b.data(), bn));
                ASSERT_EQ(r.front(), GUARD);
                ASSERT_EQ(r.back(), GUARD);
            }
        }
    }
#if defined(__x86_64__)
    if (!fast::adx_present())
        GTEST_SKIP() << "this processor has no BMI2 and ADX: the adx form untested";
#endif
}

TEST(Square, GivesGmpsSquare) {
    std::mt19937_64 rng(2424);
    for (const size_t n : product_lengths()) {
        for (int kind = 0; kind < KINDS; ++kind) {
            SCOPED_TRACE(::testing::Message() << n << " kind " << kind);
            const std::vector<uint64_t> a = operand(n, kind, rng);
            Guarded g(2 * n, fast::multiply_scratch(n));
            fast::square(g.out(), a.data(), n, g.room());
            const mpz_class x = oracle::from_limbs(a.data(), n);
            ASSERT_EQ(oracle::from_limbs(g.out(), 2 * n), x * x);
            ASSERT_TRUE(g.intact());
        }
    }
}

// Each form of the additions and subtractions against GMP's: every length up to a few blocks of
// four, with carries and borrows that run through every limb and that stop at once.
TEST(AddAndSubtract, EveryFormGivesGmpsSumAndDifferenceWithTheCarry) {
    using Form = uint64_t (*)(uint64_t*, const uint64_t*, const uint64_t*, size_t);
    struct Forms {
        const char* name;
        Form add;
        Form sub;
    };
    std::vector<Forms> forms = {{"portable", fast::portable_add_n, fast::portable_sub_n}};
#if defined(__x86_64__)
    forms.push_back({"x86-64", fast::x86_add_n, fast::x86_sub_n});
#endif
    std::mt19937_64 rng(77);
    for (const Forms& f : forms) {
        for (size_t n = 0; n <= 13; ++n) {
            for (int kind = 0; kind < 4; ++kind) {
                SCOPED_TRACE(::testing::Message()
                             << f.name << ", " << n << " limbs, kind " << kind);
                const std::vector<uint64_t> a = operand(n, kind, rng);
                const std::vector<uint64_t> b = operand(n, 3 - kind, rng);
                const mpz_class x = oracle::from_limbs(a.data(), n);
                const mpz_class y = oracle::from_limbs(b.data(), n);
                const mpz_class top = mpz_class(1) << (64 * n);
                std::vector<uint64_t> r(n + 2, GUARD);
                const uint64_t carry = f.add(r.data() + 1, a.data(), b.data(), n);
                const mpz_class carried = carry != 0 ? top : mpz_class(0);
                ASSERT_EQ(oracle::from_limbs(r.data() + 1, n) + carried, x + y);
                const uint64_t borrow = f.sub(r.data() + 1, a.data(), b.data(), n);
                const mpz_class borrowed = borrow != 0 ? top : mpz_class(0);
                ASSERT_EQ(oracle::from_limbs(r.data() + 1, n), x - y + borrowed);
                ASSERT_EQ(borrow, x < y ? 1u : 0u);
                ASSERT_EQ(r.front(), GUARD);
                ASSERT_EQ(r.back(), GUARD);
                // In place, over the first operand.
                std::vector<uint64_t> c = a;
                ASSERT_EQ(f.add(c.data(), c.data(), b.data(), n), carry);
                ASSERT_EQ(oracle::from_limbs(c.data(), n) + carried, x + y);
            }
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
        const mpz_class want = oracle::power_of(5, e);
        ASSERT_EQ(n, (mpz_sizeinbase(want.get_mpz_t(), 2) + 63) / 64);  // GMP's limbs may be 32-bit
        ASSERT_LE(n, fast::five_power_limbs(e));
        ASSERT_EQ(oracle::from_limbs(r.data(), n), want);
    }
}

}  // namespace
