#include "engine/multiply.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// Karatsuba, with a = a1 B^m + a0 and b = b1 B^m + b0 (B = 2^64, m = ceil(n / 2)):
//     a b = a0 b0 + (a0 b0 + a1 b1 - (a0 - a1)(b0 - b1)) B^m + a1 b1 B^(2m),
// three products of half the size. The middle part is a0 b1 + a1 b0 >= 0; the difference
// product is formed from |a0 - a1| and |b0 - b1| and taken away or added by their signs, so
// that every limb array holds a value >= 0.

namespace fast {

uint64_t add_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t s = a[i] + carry;
        const uint64_t c1 = s < carry;
        const uint64_t t = s + b[i];
        carry = c1 + (t < s);
        r[i] = t;
    }
    return carry;
}

uint64_t sub_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
    uint64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t x = a[i];
        const uint64_t y = b[i] + borrow;
        const uint64_t b1 = y < borrow;
        borrow = b1 + (x < y);
        r[i] = x - y;
    }
    return borrow;
}

uint64_t add_1(uint64_t* r, size_t n, uint64_t c) {
    for (size_t i = 0; i < n && c != 0; ++i) {
        r[i] += c;
        c = r[i] < c;
    }
    return c;
}

uint64_t sub_1(uint64_t* r, size_t n, uint64_t c) {
    for (size_t i = 0; i < n && c != 0; ++i) {
        const uint64_t x = r[i];
        r[i] = x - c;
        c = x < c;
    }
    return c;
}

uint64_t mul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 p = u128{a[i]} * m + carry;
        r[i] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
    }
    return carry;
}

uint64_t addmul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 p = u128{a[i]} * m + r[i] + carry;
        r[i] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
    }
    return carry;
}

int compare(const uint64_t* a, const uint64_t* b, size_t n) {
    for (size_t i = n; i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

namespace {

void multiply_schoolbook(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn) {
    r[an] = mul_1(r, a, an, b[0]);
    for (size_t i = 1; i < bn; ++i) r[an + i] = addmul_1(r + i, a, an, b[i]);
}

// The products a_i a_j (i < j) once, doubled, then the squares a_i^2 added on the diagonal.
void square_schoolbook(uint64_t* r, const uint64_t* a, size_t n) {
    if (n == 1) {
        const u128 p = u128{a[0]} * a[0];
        r[0] = static_cast<uint64_t>(p);
        r[1] = static_cast<uint64_t>(p >> 64);
        return;
    }
    r[0] = 0;
    r[n] = mul_1(r + 1, a + 1, n - 1, a[0]);
    for (size_t i = 1; i + 1 < n; ++i)
        r[n + i] = addmul_1(r + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    r[2 * n - 1] = 0;
    uint64_t top = 0;
    for (size_t i = 0; i < 2 * n; ++i) {
        const uint64_t x = r[i];
        r[i] = (x << 1) | top;
        top = x >> 63;
    }
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 p = u128{a[i]} * a[i];
        const u128 low = u128{r[2 * i]} + static_cast<uint64_t>(p) + carry;
        r[2 * i] = static_cast<uint64_t>(low);
        const u128 high =
            u128{r[2 * i + 1]} + static_cast<uint64_t>(p >> 64) + static_cast<uint64_t>(low >> 64);
        r[2 * i + 1] = static_cast<uint64_t>(high);
        carry = static_cast<uint64_t>(high >> 64);
    }
    assert(carry == 0);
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

size_t five_power(uint64_t* r, uint32_t e, uint64_t* other, uint64_t* scratch) {
    constexpr uint32_t IN_ONE_LIMB = 27;  // 5^27 < 2^64 < 5^28
    int low_bits = 0;
    while ((e >> low_bits) > IN_ONE_LIMB) ++low_bits;
    // The squares alternate between the two arrays; start in the one that ends as r.
    uint64_t* x = low_bits % 2 == 0 ? r : other;
    uint64_t* y = low_bits % 2 == 0 ? other : r;
    x[0] = 1;
    for (uint32_t i = 0; i < (e >> low_bits); ++i) x[0] *= 5;
    size_t n = 1;
    for (int bit = low_bits - 1; bit >= 0; --bit) {
        square(y, x, n, scratch);
        n = trimmed(y, 2 * n);
        if ((e >> bit) & 1) {
            y[n] = mul_1(y, y, n, 5);
            n += y[n] != 0;
        }
        std::swap(x, y);
    }
    assert(x == r && n <= five_power_limbs(e));
    return n;
}

}  // namespace fast
