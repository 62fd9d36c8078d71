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
void multiply_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n, uint64_t* scratch) {
    if (n < KARATSUBA_LIMBS) {
        multiply_schoolbook(r, a, n, b, n);
        return;
    }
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

void square_n(uint64_t* r, const uint64_t* a, size_t n, uint64_t* scratch) {
    if (n < KARATSUBA_LIMBS) {
        square_schoolbook(r, a, n);
        return;
    }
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
