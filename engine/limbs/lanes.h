// Digits of 52 bits, the radix of the vector kernel of the series, and one lane of its division
// step written in plain 64-bit C++: the model that the vector step follows lane by lane, and the
// way the set-up divides in that radix. Builds and runs on every processor.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace fast {

// A digit is held in a 64-bit word, bits 52 to 63 zero where a digit is stored; B = 2^52.
inline constexpr unsigned DIGIT_BITS = 52;
inline constexpr uint64_t DIGIT_BASE = uint64_t{1} << DIGIT_BITS;
inline constexpr uint64_t DIGIT_MASK = DIGIT_BASE - 1;

// Digits that n limbs of 64 bits fill, the top one in part.
constexpr size_t digits_for(size_t limbs) { return (64 * limbs + DIGIT_BITS - 1) / DIGIT_BITS; }

// The 104-bit product of two digits as two digits: what the vector units give from the low 52
// bits of each operand (their low and high multiply-adds, with nothing added).
struct DigitProduct {
    uint64_t low;
    uint64_t high;
};

constexpr DigitProduct multiply_digits(uint64_t a, uint64_t b) {
    constexpr uint64_t HALF = (uint64_t{1} << 26) - 1;
    a &= DIGIT_MASK;
    b &= DIGIT_MASK;
    const uint64_t a0 = a & HALF, a1 = a >> 26, b0 = b & HALF, b1 = b >> 26;
    const uint64_t middle = a1 * b0 + a0 * b1;               // below 2^53
    const uint64_t low = a0 * b0 + ((middle & HALF) << 26);  // below 2^53
    return {low & DIGIT_MASK, a1 * b1 + (middle >> 26) + (low >> DIGIT_BITS)};
}

// A divisor 1 <= d < B made ready for the lane step: dn = d << shift lies in [B/2, B),
// v = floor((B^2 - 1) / dn) - B, and minus = B - dn.
struct LaneDivisor {
    uint64_t d;
    uint64_t dn;
    uint64_t v;
    uint64_t minus;
    unsigned shift;  // 0 to 51
};

constexpr LaneDivisor make_lane_divisor(uint64_t d) {
    assert(d != 0 && d < DIGIT_BASE);
    unsigned shift = 0;
    while ((d << shift) < DIGIT_BASE / 2) ++shift;
    const uint64_t dn = d << shift;
    // (B^2 - 1) / dn - B = ((B - 1 - dn) B + B - 1) / dn: a long division, four bits at a time,
    // whose partial remainders stay below dn 2^4 < 2^56.
    uint64_t r = DIGIT_BASE - 1 - dn;
    uint64_t v = 0;
    for (int nibble = DIGIT_BITS / 4; nibble-- > 0;) {
        r = (r << 4) | 0xF;
        v = (v << 4) | (r / dn);
        r %= dn;
    }
    return {d, dn, v, DIGIT_BASE - dn, shift};
}

// What a lane step did: the quotient digit and which corrections of its estimate it made.
struct LaneStep {
    uint64_t q;
    bool first;
    bool second;
};

// One lane of the vector step, as the vector units make it. It divides r B + u by d, r < d and
// u a digit, with the remainder held shifted, rn = r << shift; rn becomes the new remainder,
// shifted. The quotient digit is below B since r < d.
//
// This is the division of a two-digit number by a normalised one-digit divisor with a
// precomputed reciprocal (Moller and Granlund, "Improved division by invariant integers",
// Algorithm 4), in radix B = 2^52 rather than 2^64; nothing in its proof depends on the radix.
// Shifting dividend and divisor by `shift` leaves the quotient as it is and shifts the
// remainder: (r B + u) 2^shift = u1 B + u0 with u1 = rn | u >> (52 - shift) and u0 =
// (u << shift) mod B, and u1 < dn, since rn <= dn - 2^shift and u >> (52 - shift) < 2^shift.
// The method then forms the estimate
//     q0 = (v u1 + u0) mod B,  q = (floor((v u1 + u0) / B) + u1 + 1) mod B,
// the candidate remainder r = (u0 - q dn) mod B, and two corrections:
//   - first: if r > q0, q = q - 1 and r = (r + dn) mod B. Either the estimate was one too
//     large and r stood for the negative remainder r - B, or it was right, r was below B - dn,
//     and the second correction undoes this one;
//   - second: if r >= dn, q = q + 1 and r = r - dn. This one is rare.
// The proof gives 0 <= r < dn and q the quotient after both. The vector units hold every value
// in a 64-bit lane and multiply the low 52 bits of two lanes, adding the low or the high digit
// of the product to a third. The shift is such a product, u 2^shift: its high digit added to rn
// is u1, its low digit added to B is u0 + B. v u1 + u0 + B is below 2^104 + 2^53: its high
// digit comes from a high multiply-add onto u1, its low one from a low multiply-add onto u0 + B,
// whose bits from 52 up are the carry plus the 1 of the estimate. u0 - q dn mod B is the low
// digit of u0 + B + q (B - dn). q may pass B (or wrap below 0) on the way, which the
// multiply-adds, reading the low 52 bits of their operands, ignore; a quotient digit is masked
// only where it is stored.
constexpr LaneStep lane_step(uint64_t& rn, uint64_t u, const LaneDivisor& d) {
    assert(rn < d.dn && rn % (uint64_t{1} << d.shift) == 0 && u < DIGIT_BASE);
    const uint64_t u1 = rn | (u >> (DIGIT_BITS - d.shift));
    const uint64_t u0 = (u << d.shift) & DIGIT_MASK;
    const DigitProduct p = multiply_digits(d.v, u1);
    const uint64_t low = p.low + u0;
    const uint64_t q0 = low & DIGIT_MASK;
    uint64_t q = (p.high + u1 + 1 + (low >> DIGIT_BITS)) & DIGIT_MASK;
    uint64_t r = (u0 - multiply_digits(q, d.dn).low) & DIGIT_MASK;
    const bool first = r > q0;
    if (first) {
        q = (q - 1) & DIGIT_MASK;
        r = (r + d.dn) & DIGIT_MASK;
    }
    const bool second = r >= d.dn;
    if (second) {
        ++q;
        r -= d.dn;
    }
    rn = r;
    return {q, first, second};
}

// The remainder that a chain of lane steps holds, unshifted.
constexpr uint64_t lane_remainder(uint64_t rn, const LaneDivisor& d) { return rn >> d.shift; }

// value = value / d over n digits, top digit first, with the lane step; gives the remainder.
inline uint64_t divide_digits(uint64_t* value, size_t n, const LaneDivisor& d) {
    uint64_t rn = 0;
    for (size_t i = n; i-- > 0;) value[i] = lane_step(rn, value[i], d).q;
    return lane_remainder(rn, d);
}

// The n limbs as digits, least significant first: digits_for(n) of them.
inline void limbs_to_digits(uint64_t* digits, const uint64_t* limbs, size_t n) {
    for (size_t i = 0; i < digits_for(n); ++i) {
        const size_t bit = DIGIT_BITS * i;
        const size_t j = bit / 64;
        const unsigned at = bit % 64;
        uint64_t digit = limbs[j] >> at;
        if (at > 64 - DIGIT_BITS && j + 1 < n) digit |= limbs[j + 1] << (64 - at);
        digits[i] = digit & DIGIT_MASK;
    }
}

// The first n limbs of a number held in digits (each below B), least significant first; the
// digits must reach past the top limb: 52 count >= 64 n.
inline void digits_to_limbs(uint64_t* limbs, size_t n, const uint64_t* digits, size_t count) {
    assert(DIGIT_BITS * count >= 64 * n);
    for (size_t j = 0; j < n; ++j) {
        const size_t bit = 64 * j;
        size_t i = bit / DIGIT_BITS;
        unsigned at = bit % DIGIT_BITS;  // bits of digit i below the limb
        uint64_t limb = digits[i] >> at;
        unsigned filled = DIGIT_BITS - at;
        while (filled < 64 && ++i < count) {
            limb |= digits[i] << filled;
            filled += DIGIT_BITS;
        }
        limbs[j] = limb;
    }
}

}  // namespace fast
