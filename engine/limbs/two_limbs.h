// A 128-bit unsigned value as two 64-bit limbs, with the few operations the fast kernels ask of
// a 128-bit integer, for compilers that have no such type (those of the 32-bit targets). The
// products and the division of a two-limb value by a limb are made of 32-bit halves, so nothing
// wider than 64 bits is needed. Every build compiles it, and the tests check it against GMP.
#pragma once

#include <cassert>
#include <compare>
#include <cstdint>

namespace fast {

struct TwoLimbs {
    uint64_t lo = 0;
    uint64_t hi = 0;

    constexpr TwoLimbs() = default;
    // Converts from a limb as an unsigned integer does.
    constexpr TwoLimbs(uint64_t value) : lo(value) {}  // NOLINT(google-explicit-constructor)
    constexpr TwoLimbs(uint64_t high, uint64_t low) : lo(low), hi(high) {}
    constexpr explicit operator uint64_t() const { return lo; }
};

inline constexpr uint64_t LOW_HALF = 0xFFFFFFFFu;

// a * b, all 128 bits, from the four products of their halves.
constexpr TwoLimbs multiply_limbs(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & LOW_HALF;
    const uint64_t a1 = a >> 32;
    const uint64_t b0 = b & LOW_HALF;
    const uint64_t b1 = b >> 32;
    const uint64_t p00 = a0 * b0;
    const uint64_t p01 = a0 * b1;
    const uint64_t p10 = a1 * b0;
    // Below 3 * 2^32: no carry is lost.
    const uint64_t middle = (p00 >> 32) + (p01 & LOW_HALF) + (p10 & LOW_HALF);
    return {a1 * b1 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
            (middle << 32) | (p00 & LOW_HALF)};
}

// (r * 2^64 + u) / d, r < d, as two divisions of three halves by the two halves of d shifted
// until its top bit is set (Knuth's algorithm D in base 2^32). Each quotient half is estimated
// from the divisor's top half, which gives it or at most two more, and brought down while its
// product with the divisor's low half shows it too large. Gives the quotient limb; r becomes
// the remainder.
constexpr uint64_t halves_step(uint64_t& r, uint64_t u, uint64_t d) {
    assert(r < d);
    const auto shift = static_cast<unsigned>(__builtin_clzll(d));
    const uint64_t dn = d << shift;
    const uint64_t d1 = dn >> 32;
    const uint64_t d0 = dn & LOW_HALF;
    const uint64_t top = shift == 0 ? r : (r << shift) | (u >> (64 - shift));
    const uint64_t low = u << shift;
    const uint64_t halves[2] = {low >> 32, low & LOW_HALF};
    uint64_t rest = top;  // below dn before each half
    uint64_t q = 0;
    for (const uint64_t next : halves) {
        uint64_t qhat = rest / d1;
        uint64_t rhat = rest - qhat * d1;
        while (qhat > LOW_HALF || qhat * d0 > ((rhat << 32) | next)) {
            --qhat;
            rhat += d1;
            if (rhat > LOW_HALF) break;
        }
        // Modulo 2^64, as the true value is below dn.
        rest = ((rest << 32) | next) - qhat * dn;
        q = (q << 32) | qhat;
    }
    r = rest >> shift;
    return q;
}

constexpr TwoLimbs operator+(TwoLimbs a, TwoLimbs b) {
    const uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo), lo};
}

constexpr TwoLimbs& operator+=(TwoLimbs& a, TwoLimbs b) { return a = a + b; }

constexpr TwoLimbs operator-(TwoLimbs a, TwoLimbs b) {
    return {a.hi - b.hi - (a.lo < b.lo), a.lo - b.lo};
}

constexpr TwoLimbs& operator--(TwoLimbs& a) { return a = a - 1; }

constexpr bool operator==(TwoLimbs a, TwoLimbs b) { return a.hi == b.hi && a.lo == b.lo; }

constexpr std::strong_ordering operator<=>(TwoLimbs a, TwoLimbs b) {
    return a.hi != b.hi ? a.hi <=> b.hi : a.lo <=> b.lo;
}

// The product modulo 2^128.
constexpr TwoLimbs operator*(TwoLimbs a, TwoLimbs b) {
    const TwoLimbs p = multiply_limbs(a.lo, b.lo);
    return {p.hi + a.lo * b.hi + a.hi * b.lo, p.lo};
}

constexpr TwoLimbs operator|(TwoLimbs a, TwoLimbs b) { return {a.hi | b.hi, a.lo | b.lo}; }

constexpr TwoLimbs operator<<(TwoLimbs a, int s) {
    assert(s >= 0 && s < 128);
    if (s == 0) return a;
    if (s >= 64) return {a.lo << (s - 64), 0};
    return {(a.hi << s) | (a.lo >> (64 - s)), a.lo << s};
}

constexpr TwoLimbs operator>>(TwoLimbs a, int s) {
    assert(s >= 0 && s < 128);
    if (s == 0) return a;
    if (s >= 64) return {0, a.hi >> (s - 64)};
    return {a.hi >> s, (a.lo >> s) | (a.hi << (64 - s))};
}

// By a limb d != 0: the high limb first, then the remainder and the low limb in one step.
constexpr TwoLimbs operator/(TwoLimbs a, uint64_t d) {
    uint64_t r = a.hi % d;
    return {a.hi / d, halves_step(r, a.lo, d)};
}

constexpr uint64_t operator%(TwoLimbs a, uint64_t d) {
    uint64_t r = a.hi % d;
    halves_step(r, a.lo, d);
    return r;
}

}  // namespace fast
