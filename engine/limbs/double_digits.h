// Digits of 48 bits held in doubles, the radix of the double-precision passes of the series, and
// one lane of their division step and of their product split written in plain C++ double and
// std::fma: the model that the vector passes follow lane by lane. Builds and runs on every
// processor.
//
// Exactness rests on IEEE-754 binary64 arithmetic rounded to nearest, with fused multiply-adds
// rounded once. Nothing here may be contracted or reassociated: the build compiles every unit
// with -ffp-contract=off and never with -ffast-math, and each fused multiply-add is written out
// (std::fma here, an intrinsic in the vector passes). Where a processor evaluates doubles in a
// wider format (the x87 of 32-bit x86), only the reciprocal may round twice, which the bound
// below covers with room to spare; every other operation is exact or a correctly rounded fma.
#pragma once

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace fast {

// A digit is an integer 0 <= u < B = 2^48, held exactly in a double.
inline constexpr unsigned DOUBLE_DIGIT_BITS = 48;
inline constexpr uint64_t DOUBLE_DIGIT_BASE = uint64_t{1} << DOUBLE_DIGIT_BITS;
inline constexpr double DOUBLE_BASE = 0x1p48;

// Digits that n limbs of 64 bits fill, the top one in part: four to every three limbs.
constexpr size_t double_digits_for(size_t limbs) {
    return (64 * limbs + DOUBLE_DIGIT_BITS - 1) / DOUBLE_DIGIT_BITS;
}

// ROUNDER = 1.5 2^52: x + ROUNDER, for |x| < 2^51, lies in [2^52, 2^53), where the doubles are
// the integers, so a fused multiply-add onto ROUNDER rounds a product to the nearest integer,
// and an integer q is held as q + ROUNDER exactly.
inline constexpr double ROUNDER = 0x1.8p52;

// A divisor 1 <= d <= 2^40 made ready for the step: d, the double nearest to 1/d, and
// ROUNDER d (exact: at most 42 bits).
struct DoubleDivisor {
    double d;
    double inverse;
    double rounder_d;
};

inline constexpr double MOST_DIVISOR = 0x1p40;
// The digits that a step takes and the quotients it gives: integers of at most 2^49 in size.
inline constexpr double MOST_DIGIT = 0x1p49;

inline DoubleDivisor make_double_divisor(uint64_t d) {
    assert(d >= 1 && static_cast<double>(d) <= MOST_DIVISOR);
    const auto exact = static_cast<double>(d);
    return {exact, 1.0 / exact, ROUNDER * exact};
}

// What a step did: the quotient q and q + ROUNDER, which the product split takes; whether it
// was corrected to the floor.
struct DoubleStep {
    double q;
    double biased;
    bool corrected;
};

// One lane of the step of the double-precision passes: divides N = r B + u by d, |r| < d, u an
// integer of at most 2^49 in size (a digit, or a quotient digit of the step before), into a
// quotient q and a remainder N - q d that is left in r. The digits need not be below B, nor the
// remainders at least 0: the number they stand for is exact whatever its digits, and a chain of
// steps keeps them within these bounds. With `to_floor` the step makes q = floor(N / d) and
// 0 <= r < d, as a chain's last step must where the floor itself is wanted.
//
// The estimate. r B is exact (a power of two), so n = fl(r B + u) is one rounding of N:
// N (1 + e1), |e1| <= 2^-53; fl(1/d) = (1 + e2) / d, |e2| <= 2^-53. |N / d| < B + 2^49 / d,
// below 2^49.6, so the exact product n fl(1/d) is off N / d by less than 2^49.6 (2^-52 + 2^-106)
// < 0.19, and one fused multiply-add onto ROUNDER rounds it to the nearest integer q (it is
// below 2^51), held as q + ROUNDER: |N / d - q| < 0.69. So |N - q d| < 0.69 d: the remainder
// keeps |r| < d, and |q| < |N / d| + 0.69 < B + 2^49 / d + 1, at most 2^49 where d >= 2^16 (the
// powers' x^4).
//
// The remainder, in three exact steps, none of which waits for q itself. t = r B + ROUNDER d is
// a multiple of 2^48 below 2^93 in size, which a double holds: the fused multiply-add that forms
// it rounds nothing. t - (q + ROUNDER) d = r B - q d = N - q d - u is an integer of less than
// 0.69 d + 2^49 <= 2^50 in size: exact too; and adding u gives N - q d, an integer below d.
// Where it is negative, q - 1 and the remainder plus d are the floor and its remainder
// (to_floor); otherwise they are already.
inline DoubleStep double_step(double& r, double u, const DoubleDivisor& d, bool to_floor) {
    assert(std::fabs(r) < d.d && std::fabs(u) <= MOST_DIGIT && r == std::floor(r) &&
           u == std::floor(u));
    const double n = std::fma(r, DOUBLE_BASE, u);
    const double t = std::fma(r, DOUBLE_BASE, d.rounder_d);
    double biased = std::fma(n, d.inverse, ROUNDER);
    double rest = std::fma(-biased, d.d, t) + u;
    const bool corrected = to_floor && rest < 0;
    if (corrected) {
        rest += d.d;
        biased -= 1;
    }
    r = rest;
    return {biased - ROUNDER, biased, corrected};
}

// The product of a quotient a and a multiplier 0 <= m < 2^32, |a| <= 2^49 so that the product
// is below 2^81 in size, as high + low: high a multiple of 2^48 (high / 2^48 at most 2^33 in
// size) and |low| <= 2^47; from a + ROUNDER, as the step gives it.
struct DoubleProduct {
    double high;
    double low;
};

// SPLIT = 1.5 2^100 and a m + SPLIT lie in [2^100, 2^101), where the doubles are the multiples
// of 2^48. With b = a + ROUNDER, the fused multiply-add b m + (SPLIT - ROUNDER m) is a m + SPLIT
// rounded to the nearest multiple of 2^48, SPLIT + high (ROUNDER m, a multiple of 2^51 below
// 2^85, leaves SPLIT - ROUNDER m a double of that range). Taking SPLIT - ROUNDER m off it, two
// doubles within a factor of two, is exact and gives high + ROUNDER m; b m less that is
// a m - high, an integer of at most 2^47 in size, which a fused multiply-add gives exactly.
inline constexpr double SPLIT = 0x1.8p100;

// The high part as the passes gather it, high + ROUNDER m, and the low part.
inline DoubleProduct split_product(double biased, double m) {
    assert(std::fabs(biased - ROUNDER) <= MOST_DIGIT && m >= 0 && m < 0x1p32);
    const double offset = SPLIT - ROUNDER * m;
    const double high = std::fma(biased, m, offset) - offset;
    return {high, std::fma(biased, m, -high)};
}

// The n limbs as digits, least significant first: double_digits_for(n) of them.
inline void limbs_to_double_digits(double* digits, const uint64_t* limbs, size_t n) {
    constexpr uint64_t MASK = DOUBLE_DIGIT_BASE - 1;
    for (size_t i = 0; i < double_digits_for(n); ++i) {
        const size_t bit = DOUBLE_DIGIT_BITS * i;
        const size_t j = bit / 64;
        const unsigned at = bit % 64;
        uint64_t digit = limbs[j] >> at;
        if (at > 64 - DOUBLE_DIGIT_BITS && j + 1 < n) digit |= limbs[j + 1] << (64 - at);
        digits[i] = static_cast<double>(digit & MASK);
    }
}

// Carries a number held in signed 64-bit words of 48-bit digits: each below 2^48 after, the
// carry out of the top dropped (the number is kept modulo 2^(48 n)).
inline void carry_double_digits(int64_t* digits, size_t n) {
    int64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t t = digits[i] + carry;
        digits[i] = t & static_cast<int64_t>(DOUBLE_DIGIT_BASE - 1);
        carry = t >> DOUBLE_DIGIT_BITS;
    }
}

// The first n limbs of a number held in carried digits (each below 2^48), least significant
// first; the digits must reach past the top limb: 48 count >= 64 n.
inline void double_digits_to_limbs(uint64_t* limbs, size_t n, const int64_t* digits, size_t count) {
    assert(DOUBLE_DIGIT_BITS * count >= 64 * n);
    for (size_t j = 0; j < n; ++j) {
        const size_t bit = 64 * j;
        size_t i = bit / DOUBLE_DIGIT_BITS;
        unsigned at = bit % DOUBLE_DIGIT_BITS;  // bits of digit i below the limb
        uint64_t limb = static_cast<uint64_t>(digits[i]) >> at;
        unsigned filled = DOUBLE_DIGIT_BITS - at;
        while (filled < 64 && ++i < count) {
            limb |= static_cast<uint64_t>(digits[i]) << filled;
            filled += DOUBLE_DIGIT_BITS;
        }
        limbs[j] = limb;
    }
}

}  // namespace fast
