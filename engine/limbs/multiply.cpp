#include "engine/limbs/multiply.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/limbs/arrays.h"
#include "engine/limbs/division_step.h"

// Karatsuba, with a = a1 B^m + a0 and b = b1 B^m + b0 (B = 2^64, m = ceil(n / 2)):
//     a b = a0 b0 + (a0 b0 + a1 b1 - (a0 - a1)(b0 - b1)) B^m + a1 b1 B^(2m),
// three products of half the size. The middle part is a0 b1 + a1 b0 >= 0; the difference
// product is formed from |a0 - a1| and |b0 - b1| and taken away or added by their signs, so
// that every limb array holds a value >= 0.

namespace fast {

namespace {

// A column of the product at a time (Comba's order): the products a_i b_j with i + j = k are
// added into a sum of three limbs that stays in registers, its low limb is limb k of the
// product and the rest goes on to the next column.
struct Column {
    u128 sum = 0;
    uint64_t top = 0;

    void add(u128 p) {
        sum += p;
        top += sum < p;
    }
    uint64_t next() {
        const auto low = static_cast<uint64_t>(sum);
        sum = (sum >> 64) | (u128{top} << 64);
        top = 0;
        return low;
    }
};

void multiply_schoolbook(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn) {
    if (bn == 1) {
        r[an] = mul_1(r, a, an, b[0]);
        return;
    }
    Column c;
    for (size_t k = 0; k + 1 < an + bn; ++k) {
        const size_t last = std::min(k, an - 1);
        for (size_t i = k >= bn ? k - bn + 1 : 0; i <= last; ++i) c.add(u128{a[i]} * b[k - i]);
        r[k] = c.next();
    }
    r[an + bn - 1] = c.next();
}

// Each column's products a_i a_j (i < j) once, doubled, and the square a_(k/2)^2.
void square_schoolbook(uint64_t* r, const uint64_t* a, size_t n) {
    Column c;
    for (size_t k = 0; k + 1 < 2 * n; ++k) {
        Column twice;
        for (size_t i = k >= n ? k - n + 1 : 0; 2 * i < k; ++i) twice.add(u128{a[i]} * a[k - i]);
        // twice.top < 2^63: a column has fewer than 2^63 products.
        c.top += (twice.top << 1) + static_cast<uint64_t>(twice.sum >> 127);
        c.add(twice.sum << 1);
        if (k % 2 == 0) c.add(u128{a[k / 2]} * a[k / 2]);
        r[k] = c.next();
    }
    r[2 * n - 1] = c.next();
}

// {d, xn} = |{x, xn} - {y, yn}|, xn >= yn; gives whether x < y.
bool difference(uint64_t* d, const uint64_t* x, size_t xn, const uint64_t* y, size_t yn) {
    bool below = compare(x, y, yn) < 0;
    for (size_t i = yn; i < xn; ++i) below = below && x[i] == 0;
    if (below) {
        sub_n(d, y, x, yn);
        std::fill(d + yn, d + xn, 0);
    } else {
        const uint64_t borrow = sub_n(d, x, y, yn);
        std::copy(x + yn, x + xn, d + yn);
        sub_1(d + yn, xn - yn, borrow);
    }
    return below;
}

// r = z0 + (z0 + z2 -+ t) B^m + z2 B^(2m), with z0 = {r, 2m} and z2 = {r + 2m, 2n - 2m} already
// in place and t = {t, 2m} the difference product, taken away when `subtract`. mid is 2m + 1
// limbs of scratch.
void karatsuba_middle(uint64_t* r, size_t n, size_t m, const uint64_t* t, bool subtract,
                      uint64_t* mid) {
    const size_t z2 = 2 * (n - m);
    std::copy(r, r + 2 * m, mid);
    const uint64_t carry_z2 = add_n(mid, mid, r + 2 * m, z2);
    mid[2 * m] = add_1(mid + z2, 2 * m - z2, carry_z2);
    if (subtract) {
        [[maybe_unused]] const uint64_t borrow = sub_n(mid, mid, t, 2 * m);
        mid[2 * m] -= borrow;
    } else {
        mid[2 * m] += add_n(mid, mid, t, 2 * m);
    }
    const size_t above = 2 * n - m;  // limbs of r from m on
    assert(above >= 2 * m + 1);
    const uint64_t carry = add_n(r + m, r + m, mid, 2 * m + 1);
    [[maybe_unused]] const uint64_t out = add_1(r + 3 * m + 1, above - (2 * m + 1), carry);
    assert(out == 0);
}

void multiply_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n, uint64_t* scratch);
void square_n(uint64_t* r, const uint64_t* a, size_t n, uint64_t* scratch);

// Scratch of a product of n limbs: t (2m), the two differences (2m) then the middle over them
// (2m + 1), and the halves' own after that.
void karatsuba(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n, uint64_t* scratch) {
    const size_t m = (n + 1) / 2;
    const size_t h = n - m;
    uint64_t* t = scratch;
    uint64_t* da = scratch + 2 * m;
    uint64_t* db = da + m;
    uint64_t* rest = scratch + 4 * m + 1;
    const bool a_below = difference(da, a, m, a + m, h);
    const bool b_below = difference(db, b, m, b + m, h);
    multiply_n(t, da, db, m, rest);
    multiply_n(r, a, b, m, rest);
    multiply_n(r + 2 * m, a + m, b + m, h, rest);
    karatsuba_middle(r, n, m, t, a_below == b_below, da);
}

void karatsuba_square(uint64_t* r, const uint64_t* a, size_t n, uint64_t* scratch) {
    const size_t m = (n + 1) / 2;
    const size_t h = n - m;
    uint64_t* t = scratch;
    uint64_t* da = scratch + 2 * m;
    uint64_t* rest = scratch + 4 * m + 1;
    difference(da, a, m, a + m, h);
    square_n(t, da, m, rest);
    square_n(r, a, m, rest);
    square_n(r + 2 * m, a + m, h, rest);
    karatsuba_middle(r, n, m, t, true, da);
}

// --- Toom-Cook 3 ---

// {r, xn} = {x, xn} + {y, yn}, xn >= yn; gives the carry.
uint64_t add_long(uint64_t* r, const uint64_t* x, size_t xn, const uint64_t* y, size_t yn) {
    const uint64_t carry = add_n(r, x, y, yn);
    if (r != x) std::copy(x + yn, x + xn, r + yn);
    return add_1(r + yn, xn - yn, carry);
}

// {r, xn} = {x, xn} - {y, yn}, xn >= yn; gives the borrow.
uint64_t sub_long(uint64_t* r, const uint64_t* x, size_t xn, const uint64_t* y, size_t yn) {
    const uint64_t borrow = sub_n(r, x, y, yn);
    if (r != x) std::copy(x + yn, x + xn, r + yn);
    return sub_1(r + yn, xn - yn, borrow);
}

// {r, n} = {a, n} / 3, which the caller knows to be exact: with the inverse of 3 modulo 2^64,
// each limb less what the limbs below took from it (GMP's divexact_by3). r may be a.
void divide_exactly_by_3(uint64_t* r, const uint64_t* a, size_t n) {
    constexpr uint64_t INVERSE = 0xAAAAAAAAAAAAAAABu;     // 3 INVERSE = 1 modulo 2^64
    constexpr uint64_t THIRD = 0x5555555555555556u;       // ceil(2^64 / 3)
    constexpr uint64_t TWO_THIRDS = 0xAAAAAAAAAAAAAAABu;  // ceil(2^65 / 3)
    uint64_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t x = a[i];
        const uint64_t s = x - c;
        const uint64_t q = s * INVERSE;
        r[i] = q;
        // 3 q = s + k 2^64 with k = floor(3 q / 2^64), and what the next limb owes.
        c = static_cast<uint64_t>(x < c) + (q >= THIRD) + (q >= TWO_THIRDS);
    }
    assert(c == 0);
}

// {r, n} = {a, n} / 2, exact. r may be a.
void halve(uint64_t* r, const uint64_t* a, size_t n) {
    for (size_t i = 0; i + 1 < n; ++i) r[i] = (a[i] >> 1) | (a[i + 1] << 63);
    r[n - 1] = a[n - 1] >> 1;
}

// The values at 1, -1 and 2 of a0 + a1 x + a2 x^2, the pieces of {a, 2m + s} (a2 of s <= m
// limbs), each of m + 1 limbs: a(-1) as its magnitude; gives whether a(-1) < 0.
bool toom3_evaluate(uint64_t* at_1, uint64_t* at_minus_1, uint64_t* at_2, const uint64_t* a,
                    size_t m, size_t s) {
    const uint64_t* a0 = a;
    const uint64_t* a1 = a + m;
    const uint64_t* a2 = a + 2 * m;
    uint64_t* t = at_2;  // a0 + a2, for a moment
    t[m] = add_long(t, a0, m, a2, s);
    at_1[m] = t[m] + add_n(at_1, t, a1, m);
    const bool negative = t[m] == 0 && compare(t, a1, m) < 0;
    if (negative) {
        sub_n(at_minus_1, a1, t, m);
        at_minus_1[m] = 0;
    } else {
        at_minus_1[m] = t[m] - sub_n(at_minus_1, t, a1, m);
    }
    // a(2) = 2 (a(1) + a2) - a0
    add_long(at_2, at_1, m + 1, a2, s);
    add_n(at_2, at_2, at_2, m + 1);
    sub_long(at_2, at_2, m + 1, a0, m);
    return negative;
}

// With the product's coefficients r0 to r4 (of x^0 to x^4, x = B^m), r0 = {r, 2m} and r4 =
// {r + 4m, 2s} in place, and v1, vm1 and v2 = r(1), |r(-1)| and r(2) of 2m + 2 limbs each
// (vm1 taken as negative when `negative`): Bodrato's sequence,
//     r3 = (v2 - vm1) / 3,  r1 = (v1 - vm1) / 2,  r2 = v1 - r0,
//     r3 = (r3 - r2) / 2 - 2 r4,  r2 = r2 - r1 - r4,  r1 = r1 - r3,
// every step on values >= 0, then r1, r2 and r3 added in at m, 2m and 3m.
void toom3_interpolate(uint64_t* r, size_t m, size_t s, uint64_t* v1, uint64_t* vm1, uint64_t* v2,
                       bool negative) {
    const size_t l = 2 * m + 2;
    const uint64_t* r0 = r;
    const uint64_t* r4 = r + 4 * m;
    if (negative) {
        add_n(v2, v2, vm1, l);
        add_n(vm1, v1, vm1, l);
    } else {
        sub_n(v2, v2, vm1, l);
        sub_n(vm1, v1, vm1, l);
    }
    divide_exactly_by_3(v2, v2, l);  // r1 + r2 + 3 r3 + 5 r4
    halve(vm1, vm1, l);              // r1 + r3
    sub_long(v1, v1, l, r0, 2 * m);  // r1 + r2 + r3 + r4
    sub_n(v2, v2, v1, l);
    halve(v2, v2, l);  // r3 + 2 r4
    sub_long(v2, v2, l, r4, 2 * s);
    sub_long(v2, v2, l, r4, 2 * s);  // r3
    sub_n(v1, v1, vm1, l);
    sub_long(v1, v1, l, r4, 2 * s);  // r2
    sub_n(vm1, vm1, v2, l);          // r1
    const size_t whole = 4 * m + 2 * s;
    std::fill(r + 2 * m, r + 4 * m, 0);
    const uint64_t* parts[3] = {vm1, v1, v2};
    for (size_t i = 0; i < 3; ++i) {
        const size_t at = (i + 1) * m;
        const size_t len = std::min(l, whole - at);
        assert(trimmed(parts[i], l) <= len);
        [[maybe_unused]] const uint64_t out = add_long(r + at, r + at, whole - at, parts[i], len);
        assert(out == 0);
    }
}

// Toom-Cook 3 (Bodrato's points 0, 1, -1, 2 and infinity): five products of a third of the size.
// Scratch: the six values (6 (m + 1)), the three products there (3 (2m + 2)), and theirs.
template <bool SQUARE>
void toom3(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n, uint64_t* scratch) {
    const size_t m = (n + 2) / 3;
    const size_t s = n - 2 * m;
    assert(s >= 1 && s <= m);
    uint64_t* v1 = scratch;
    uint64_t* vm1 = v1 + 2 * m + 2;
    uint64_t* v2 = vm1 + 2 * m + 2;
    uint64_t* points = v2 + 2 * m + 2;
    uint64_t* rest = points + 6 * (m + 1);
    uint64_t* pa = points;
    uint64_t* pb = points + 3 * (m + 1);
    bool negative = toom3_evaluate(pa, pa + (m + 1), pa + 2 * (m + 1), a, m, s);
    if constexpr (SQUARE) {
        square_n(v1, pa, m + 1, rest);
        square_n(vm1, pa + (m + 1), m + 1, rest);
        square_n(v2, pa + 2 * (m + 1), m + 1, rest);
        square_n(r, a, m, rest);
        square_n(r + 4 * m, a + 2 * m, s, rest);
        negative = false;
    } else {
        negative ^= toom3_evaluate(pb, pb + (m + 1), pb + 2 * (m + 1), b, m, s);
        for (size_t i = 0; i < 3; ++i) {
            multiply_n(v1 + i * (2 * m + 2), pa + i * (m + 1), pb + i * (m + 1), m + 1, rest);
        }
        multiply_n(r, a, b, m, rest);
        multiply_n(r + 4 * m, a + 2 * m, b + 2 * m, s, rest);
    }
    toom3_interpolate(r, m, s, v1, vm1, v2, negative);
}

void multiply_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n, uint64_t* scratch) {
    if (n < KARATSUBA_LIMBS) {
        multiply_schoolbook(r, a, n, b, n);
    } else if (n < TOOM3_LIMBS) {
        karatsuba(r, a, b, n, scratch);
    } else {
        toom3<false>(r, a, b, n, scratch);
    }
}

void square_n(uint64_t* r, const uint64_t* a, size_t n, uint64_t* scratch) {
    if (n < KARATSUBA_LIMBS) {
        square_schoolbook(r, a, n);
    } else if (n < TOOM3_SQUARE_LIMBS) {
        karatsuba_square(r, a, n, scratch);
    } else {
        toom3<true>(r, a, a, n, scratch);
    }
}

}  // namespace

// An unbalanced product in pieces of bn limbs of a, each a balanced product added in at its place.
void multiply(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn,
              uint64_t* scratch) {
    assert(an >= bn && bn >= 1);
    if (bn < KARATSUBA_LIMBS) {
        multiply_schoolbook(r, a, an, b, bn);
        return;
    }
    multiply_n(r, a, b, bn, scratch);
    uint64_t* piece = scratch;
    uint64_t* rest = scratch + 2 * bn;
    for (size_t o = bn; o < an; o += bn) {
        const size_t len = std::min(bn, an - o);
        if (len == bn) {
            multiply_n(piece, a + o, b, bn, rest);
        } else {
            multiply(piece, b, bn, a + o, len, rest);
        }
        const uint64_t carry = add_n(r + o, r + o, piece, bn);
        std::copy(piece + bn, piece + bn + len, r + o + bn);
        [[maybe_unused]] const uint64_t out = add_1(r + o + bn, len, carry);
        assert(out == 0);
    }
}

void square(uint64_t* r, const uint64_t* a, size_t n, uint64_t* scratch) {
    assert(n >= 1);
    square_n(r, a, n, scratch);
}

}  // namespace fast
