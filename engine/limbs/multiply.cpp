#include "engine/limbs/multiply.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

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

// The products {p, count} by {q - count + 1, count} read backwards from q, added into a
// column's three limbs c.
inline void portable_column(uint64_t c[3], const uint64_t* p, const uint64_t* q, size_t count) {
    Column column{(u128{c[1]} << 64) | c[0], c[2]};
    for (size_t t = 0; t < count; ++t) column.add(u128{p[t]} * *(q - t));
    c[0] = static_cast<uint64_t>(column.sum);
    c[1] = static_cast<uint64_t>(column.sum >> 64);
    c[2] = column.top;
}

#if defined(__x86_64__)
// The same with mul and an add with two carries a product, two products a turn: the
// compiler's own loop spends two more instructions a product on its indices.
inline void x86_column(uint64_t c[3], const uint64_t* p, const uint64_t* q, size_t count) {
    uint64_t lo;
    uint64_t hi;
    __asm__(
        "testq $1, %[n]\n\t"
        "jz 2f\n\t"
        "movq (%[p]), %%rax\n\t"
        "mulq (%[q])\n\t"
        "addq %%rax, %[c0]\n\t"
        "adcq %%rdx, %[c1]\n\t"
        "adcq $0, %[c2]\n\t"
        "leaq 8(%[p]), %[p]\n\t"
        "leaq -8(%[q]), %[q]\n"
        "2:\n\t"
        "shrq $1, %[n]\n\t"
        "jz 3f\n"
        "1:\n\t"
        "movq (%[p]), %%rax\n\t"
        "mulq (%[q])\n\t"
        "addq %%rax, %[c0]\n\t"
        "adcq %%rdx, %[c1]\n\t"
        "adcq $0, %[c2]\n\t"
        "movq 8(%[p]), %%rax\n\t"
        "mulq -8(%[q])\n\t"
        "addq %%rax, %[c0]\n\t"
        "adcq %%rdx, %[c1]\n\t"
        "adcq $0, %[c2]\n\t"
        "leaq 16(%[p]), %[p]\n\t"
        "leaq -16(%[q]), %[q]\n\t"
        "decq %[n]\n\t"
        "jnz 1b\n"
        "3:"
        : [c0] "+r"(c[0]), [c1] "+r"(c[1]), [c2] "+r"(c[2]), [p] "+r"(p), [q] "+r"(q),
          [n] "+r"(count), "=&a"(lo), "=&d"(hi)
        :
        : "cc", "memory");
}

// {r, n} += {a, n} m, n >= 1; gives the limb above. Two carry chains: adcx adds each product's
// high limb into the next one's low limb, adox adds that into r; lea and jrcxz, which steer the
// loop, leave both flags alone. The n % 4 loose limbs first, then blocks of four.
inline uint64_t adx_addmul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m) {
    uint64_t above = 0;
    uint64_t lo;
    uint64_t hi;
    uint64_t zero;
    size_t loose = n % 4;
    const auto blocks = static_cast<uint64_t>(-static_cast<int64_t>(n / 4));
    __asm__(
        "xorl %k[zero], %k[zero]\n\t"  // clears both flags
        "jrcxz 3f\n"
        "1:\n\t"
        "mulxq (%[a]), %[lo], %[hi]\n\t"
        "adcxq %[above], %[lo]\n\t"
        "adoxq (%[r]), %[lo]\n\t"
        "movq %[lo], (%[r])\n\t"
        "movq %[hi], %[above]\n\t"
        "leaq 8(%[a]), %[a]\n\t"
        "leaq 8(%[r]), %[r]\n\t"
        "leaq -1(%%rcx), %%rcx\n\t"
        "jrcxz 3f\n\t"
        "jmp 1b\n"
        "3:\n\t"
        "movq %[blocks], %%rcx\n\t"
        "jrcxz 5f\n"
        "4:\n\t"
        "mulxq (%[a]), %[lo], %[hi]\n\t"
        "adcxq %[above], %[lo]\n\t"
        "adoxq (%[r]), %[lo]\n\t"
        "movq %[lo], (%[r])\n\t"
        "mulxq 8(%[a]), %[lo], %[above]\n\t"
        "adcxq %[hi], %[lo]\n\t"
        "adoxq 8(%[r]), %[lo]\n\t"
        "movq %[lo], 8(%[r])\n\t"
        "mulxq 16(%[a]), %[lo], %[hi]\n\t"
        "adcxq %[above], %[lo]\n\t"
        "adoxq 16(%[r]), %[lo]\n\t"
        "movq %[lo], 16(%[r])\n\t"
        "mulxq 24(%[a]), %[lo], %[above]\n\t"
        "adcxq %[hi], %[lo]\n\t"
        "adoxq 24(%[r]), %[lo]\n\t"
        "movq %[lo], 24(%[r])\n\t"
        "leaq 32(%[a]), %[a]\n\t"
        "leaq 32(%[r]), %[r]\n\t"
        "leaq 1(%%rcx), %%rcx\n\t"
        "jrcxz 5f\n\t"
        "jmp 4b\n"
        "5:\n\t"
        "movl $0, %k[zero]\n\t"
        "adcxq %[zero], %[above]\n\t"
        "adoxq %[zero], %[above]"
        : [lo] "=&r"(lo), [hi] "=&r"(hi), [above] "+r"(above), [zero] "=&r"(zero), [a] "+r"(a),
          [r] "+r"(r), "+c"(loose)
        : "d"(m), [blocks] "r"(blocks)
        : "cc", "memory");
    return above;
}
#endif

template <void (*COLUMN)(uint64_t*, const uint64_t*, const uint64_t*, size_t)>
void schoolbook_by_columns(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b,
                           size_t bn) {
    uint64_t c[3] = {0, 0, 0};
    for (size_t k = 0; k + 1 < an + bn; ++k) {
        const size_t first = k >= bn ? k - bn + 1 : 0;
        const size_t last = std::min(k, an - 1);
        COLUMN(c, a + first, b + (k - first), last - first + 1);
        r[k] = c[0];
        c[0] = c[1];
        c[1] = c[2];
        c[2] = 0;
    }
    r[an + bn - 1] = c[0];
}

}  // namespace

void portable_schoolbook(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn) {
    schoolbook_by_columns<portable_column>(r, a, an, b, bn);
}

#if defined(__x86_64__)
void x86_schoolbook(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn) {
    schoolbook_by_columns<x86_column>(r, a, an, b, bn);
}

void adx_schoolbook(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn) {
    std::fill(r, r + an, 0);
    for (size_t j = 0; j < bn; ++j) r[an + j] = adx_addmul_1(r + j, a, an, b[j]);
}

namespace {
// 0 until asked, then 1 without, 2 with; each thread that asks first finds the same.
std::atomic<uint8_t> adx_state{0};
}  // namespace

bool adx_present() {
    uint8_t state = adx_state.load(std::memory_order_relaxed);
    if (state == 0) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        const bool has = __get_cpuid_max(0, nullptr) >= 7 &&
                         __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_BMI2) != 0 &&
                         (b & bit_ADX) != 0;
        state = has ? 2 : 1;
        adx_state.store(state, std::memory_order_relaxed);
    }
    return state == 2;
}
#endif

namespace {

// The build's and the processor's fastest form.
void multiply_schoolbook(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn) {
    if (bn == 1) {
        r[an] = mul_1(r, a, an, b[0]);
        return;
    }
#if defined(__x86_64__) && !defined(RUVA_PORTABLE_KERNELS)
    if (adx_present()) {
        adx_schoolbook(r, a, an, b, bn);
    } else {
        x86_schoolbook(r, a, an, b, bn);
    }
#else
    portable_schoolbook(r, a, an, b, bn);
#endif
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

// The product of a Toom-Cook split into pieces of m limbs, its last of s: with its lowest
// coefficient {r, 2m} and its highest {r + (N + 1) m, 2s} in place, the N between them, parts[i]
// of 2m + 2 limbs each (>= 0, of x^(i + 1), x = B^m), added in at (i + 1) m over the room between
// the two, which is cleared first. No carry leaves the whole product, (N + 2) m + 2s limbs.
template <size_t N>
void add_middle(uint64_t* r, size_t m, size_t s, const uint64_t* const (&parts)[N]) {
    const size_t l = 2 * m + 2;
    const size_t whole = (N + 2) * m + 2 * s;
    std::fill(r + 2 * m, r + (N + 1) * m, 0);
    for (size_t i = 0; i < N; ++i) {
        const size_t at = (i + 1) * m;
        const size_t len = std::min(l, whole - at);
        assert(trimmed(parts[i], l) <= len);
        [[maybe_unused]] const uint64_t out = add_long(r + at, r + at, whole - at, parts[i], len);
        assert(out == 0);
    }
}

// The inverse of an odd d modulo 2^64, by Newton's iteration (each step doubles the bits
// that are right; d itself is right to three).
constexpr uint64_t inverse_of(uint64_t d) {
    uint64_t x = d;
    for (int i = 0; i < 5; ++i) x *= 2 - d * x;
    return x;
}

// {r, n} = {a, n} / d modulo B^n for an odd d, where d divides the value (or its two's
// complement, for one below zero): each limb times the inverse of d, less what the limbs below
// took from it (Hensel's division, GMP's divexact_1). Gives what the top limb owes, 0 for a
// value >= 0 that d divides. r may be a.
// ceil(j 2^64 / d) for 0 < j < d, in 64-bit arithmetic: 2^64 = d qd + rd.
constexpr uint64_t ceil_of_multiple(uint64_t j, uint64_t d) {
    const uint64_t below = UINT64_MAX / d;
    const uint64_t rest = UINT64_MAX % d + 1;  // 2^64 - d below, from 1 to d
    const uint64_t qd = rest == d ? below + 1 : below;
    const uint64_t rd = rest == d ? 0 : rest;
    return j * qd + (j * rd + d - 1) / d;
}
static_assert(ceil_of_multiple(1, 3) == 0x5555555555555556u &&
                  ceil_of_multiple(2, 3) == 0xAAAAAAAAAAAAAAABu,
              "ceil(2^64 / 3) and ceil(2^65 / 3)");

template <uint64_t D>
uint64_t divide_exactly(uint64_t* r, const uint64_t* a, size_t n) {
    static_assert(D % 2 == 1 && D <= 7, "an odd divisor, with few thresholds");
    constexpr uint64_t INVERSE = inverse_of(D);
    static_assert(D * INVERSE == 1, "the inverse of D modulo 2^64");
    // floor(D q / 2^64) is the number of the thresholds ceil(j 2^64 / D), 0 < j < D, that q
    // reaches: compared, not multiplied, so that a limb's chain is a product and compares.
    uint64_t threshold[D - 1];
    for (uint64_t j = 1; j < D; ++j) threshold[j - 1] = ceil_of_multiple(j, D);
    uint64_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t x = a[i];
        const uint64_t q = (x - c) * INVERSE;
        r[i] = q;
        // D q = (x - c) + k 2^64; the next limb owes k and the borrow.
        c = static_cast<uint64_t>(x < c);
        for (uint64_t j = 0; j + 1 < D; ++j) c += static_cast<uint64_t>(q >= threshold[j]);
    }
    return c;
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
    [[maybe_unused]] const uint64_t owed = divide_exactly<3>(v2, v2, l);
    assert(owed == 0);               // r1 + r2 + 3 r3 + 5 r4
    halve(vm1, vm1, l);              // r1 + r3
    sub_long(v1, v1, l, r0, 2 * m);  // r1 + r2 + r3 + r4
    sub_n(v2, v2, v1, l);
    halve(v2, v2, l);  // r3 + 2 r4
    sub_long(v2, v2, l, r4, 2 * s);
    sub_long(v2, v2, l, r4, 2 * s);  // r3
    sub_n(v1, v1, vm1, l);
    sub_long(v1, v1, l, r4, 2 * s);  // r2
    sub_n(vm1, vm1, v2, l);          // r1
    const uint64_t* parts[3] = {vm1, v1, v2};
    add_middle(r, m, s, parts);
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

// --- Toom-Cook 4 ---
//
// The pieces a0 to a3 of m limbs (a3 of s <= m) at 0, 1, -1, 2, -2, 1/2 (times 8) and infinity,
// seven products of a quarter of the size, and the coefficients r0 to r6 of x^0 to x^6 (x =
// B^m) back from the products w(t) = r(t), w(1/2) = 64 r(1/2):
//     E1 = (w(1) + w(-1)) / 2 = r0 + r2 + r4 + r6,    O1 = (w(1) - w(-1)) / 2 = r1 + r3 + r5,
//     E2 = (w(2) + w(-2)) / 2 = r0 + 4 r2 + 16 r4 + 64 r6,
//     O2 = (w(2) - w(-2)) / 4 = r1 + 4 r3 + 16 r5,
//     r4 = ((E2 - r0 - 64 r6) / 4 - (E1 - r0 - r6)) / 3,    r2 = E1 - r0 - r6 - r4,
//     D = (w(1/2) - 64 r0 - 16 r2 - 4 r4 - r6) / 2 = 16 r1 + 4 r3 + r5,
//     P = (O2 - O1) / 3 = r3 + 5 r5,    Q = (16 O1 - D) / 3 = 4 r3 + 5 r5,
//     r3 = (Q - P) / 3,    r5 = (P - r3) / 5,    r1 = O1 - r3 - r5.
// The steps run in two's complement on 2m + 2 limbs, where a value below zero wraps: every
// value on the way lies within 2^12 B^(2m) of zero, far inside the range, so that a shift that
// keeps the sign halves it and Hensel's division divides it.

// {r, n} = {a, n} / 2^k, k < 64, rounding down, the top bit taken as the sign. r may be a.
void shift_down_signed(uint64_t* r, const uint64_t* a, size_t n, unsigned k) {
    for (size_t i = 0; i + 1 < n; ++i) r[i] = (a[i] >> k) | (a[i + 1] << (64 - k));
    r[n - 1] = static_cast<uint64_t>(static_cast<int64_t>(a[n - 1]) >> k);
}

// {x, n} = -{x, n} modulo B^n.
void negate(uint64_t* x, size_t n) {
    for (size_t i = 0; i < n; ++i) x[i] = ~x[i];
    add_1(x, n, 1);
}

// {x, xn} -= 2^k {y, yn} modulo B^xn, 0 < k < 64, yn < xn: y shifted into room (yn + 1
// limbs), then one subtraction.
void sub_shifted(uint64_t* x, size_t xn, const uint64_t* y, size_t yn, unsigned k, uint64_t* room) {
    assert(yn < xn && k > 0 && k < 64);
    room[0] = y[0] << k;
    for (size_t i = 1; i < yn; ++i) room[i] = (y[i] << k) | (y[i - 1] >> (64 - k));
    room[yn] = y[yn - 1] >> (64 - k);
    sub_long(x, x, xn, room, yn + 1);
}

// {r, xn + 1} = {x, xn} + c {y, yn}, yn <= xn; r may be x when it has the limb above.
void add_scaled(uint64_t* r, const uint64_t* x, size_t xn, const uint64_t* y, size_t yn,
                uint64_t c) {
    if (r != x) std::copy(x, x + xn, r);
    r[xn] = 0;
    const uint64_t high = addmul_1(r, y, yn, c);
    add_1(r + yn, xn + 1 - yn, high);
}

// {r, m + 1} = |{x, m + 1} - {y, m + 1}|; gives whether x < y.
bool magnitude_of_difference(uint64_t* r, const uint64_t* x, const uint64_t* y, size_t m) {
    const bool below = compare(x, y, m + 1) < 0;
    if (below) {
        sub_n(r, y, x, m + 1);
    } else {
        sub_n(r, x, y, m + 1);
    }
    return below;
}

// The values at 1, -1, 2, -2 and 8 times the value at 1/2 of a0 + a1 x + a2 x^2 + a3 x^3, the
// pieces of {a, 3m + s}, into at[0] to at[4] of m + 1 limbs each, the two at -1 and -2 as their
// magnitudes; `low` holds 2 (m + 1) limbs of scratch. Gives which of the two are below zero.
struct Negatives {
    bool at_minus_1;
    bool at_minus_2;
};

Negatives toom4_evaluate(uint64_t* const at[5], const uint64_t* a, size_t m, size_t s,
                         uint64_t* low) {
    const uint64_t* a0 = a;
    const uint64_t* a1 = a + m;
    const uint64_t* a2 = a + 2 * m;
    const uint64_t* a3 = a + 3 * m;
    uint64_t* even = low;
    uint64_t* odd = low + (m + 1);
    Negatives below{};
    // a(1) and a(-1) from a0 + a2 and a1 + a3.
    add_scaled(even, a0, m, a2, m, 1);
    add_scaled(odd, a1, m, a3, s, 1);
    add_n(at[0], even, odd, m + 1);
    below.at_minus_1 = magnitude_of_difference(at[1], even, odd, m);
    // a(2) and a(-2) from a0 + 4 a2 and 2 (a1 + 4 a3).
    add_scaled(even, a0, m, a2, m, 4);
    add_scaled(odd, a1, m, a3, s, 4);
    add_n(odd, odd, odd, m + 1);
    add_n(at[2], even, odd, m + 1);
    below.at_minus_2 = magnitude_of_difference(at[3], even, odd, m);
    // 8 a(1/2) = ((2 a0 + a1) 2 + a2) 2 + a3.
    uint64_t* h = at[4];
    add_scaled(h, a1, m, a0, m, 2);
    add_n(h, h, h, m + 1);
    add_1(h + m, 1, add_n(h, h, a2, m));
    add_n(h, h, h, m + 1);
    add_1(h + s, m + 1 - s, add_n(h, h, a3, s));
    return below;
}

// With r0 = {r, 2m} and r6 = {r + 6m, 2s} in place and w = the products at 1, -1, 2, -2 and
// 1/2 (2m + 2 limbs each, in two's complement), the coefficients r1 to r5 by the steps above,
// added in at m to 5m.
void toom4_interpolate(uint64_t* r, size_t m, size_t s, uint64_t* const w[5]) {
    const size_t l = 2 * m + 2;
    const uint64_t* r0 = r;
    const uint64_t* r6 = r + 6 * m;
    uint64_t* room = r + 2 * m;  // 4m limbs, free until r1 to r5 go in
    uint64_t* e1 = w[0];
    uint64_t* o1 = w[1];
    uint64_t* e2 = w[2];
    uint64_t* o2 = w[3];
    uint64_t* d = w[4];
    add_n(e1, e1, o1, l);  // w(1) + w(-1)
    add_n(o1, o1, o1, l);
    sub_n(o1, e1, o1, l);  // w(1) - w(-1)
    shift_down_signed(e1, e1, l, 1);
    shift_down_signed(o1, o1, l, 1);
    add_n(e2, e2, o2, l);
    add_n(o2, o2, o2, l);
    sub_n(o2, e2, o2, l);
    shift_down_signed(e2, e2, l, 1);
    shift_down_signed(o2, o2, l, 2);
    // r4 and r2, in e2 and e1.
    sub_long(e1, e1, l, r0, 2 * m);
    sub_long(e1, e1, l, r6, 2 * s);  // r2 + r4
    sub_long(e2, e2, l, r0, 2 * m);
    sub_shifted(e2, l, r6, 2 * s, 6, room);
    shift_down_signed(e2, e2, l, 2);  // r2 + 4 r4
    sub_n(e2, e2, e1, l);
    divide_exactly<3>(e2, e2, l);  // r4
    sub_n(e1, e1, e2, l);          // r2
    // D, then P in o2 and -Q in d.
    sub_shifted(d, l, r0, 2 * m, 6, room);
    sub_shifted(d, l, e1, l - 1, 4, room);
    sub_shifted(d, l, e2, l - 1, 2, room);
    sub_long(d, d, l, r6, 2 * s);
    shift_down_signed(d, d, l, 1);  // 16 r1 + 4 r3 + r5
    sub_n(o2, o2, o1, l);
    divide_exactly<3>(o2, o2, l);  // P
    sub_shifted(d, l, o1, l - 1, 4, room);
    divide_exactly<3>(d, d, l);  // -Q
    // r3 in d, r5 in o2, r1 in o1.
    add_n(d, d, o2, l);
    divide_exactly<3>(d, d, l);
    negate(d, l);  // r3
    sub_n(o2, o2, d, l);
    divide_exactly<5>(o2, o2, l);  // r5
    sub_n(o1, o1, d, l);
    sub_n(o1, o1, o2, l);  // r1
    const uint64_t* parts[5] = {o1, e1, d, e2, o2};
    add_middle(r, m, s, parts);
}

// Scratch: the five products (5 (2m + 2)), the ten values (10 (m + 1)), and the products' own;
// the evaluation's two sums of its own in the products' room, before they are formed.
template <bool SQUARE>
void toom4(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n, uint64_t* scratch) {
    const size_t m = (n + 3) / 4;
    const size_t s = n - 3 * m;
    assert(s >= 1 && s <= m);
    const size_t l = 2 * m + 2;
    uint64_t* w[5];
    uint64_t* pa[5];
    uint64_t* pb[5];
    for (size_t i = 0; i < 5; ++i) {
        w[i] = scratch + i * l;
        pa[i] = scratch + 5 * l + i * (m + 1);
        pb[i] = scratch + 5 * l + (5 + i) * (m + 1);
    }
    uint64_t* rest = scratch + 5 * l + 10 * (m + 1);
    Negatives below = toom4_evaluate(pa, a, m, s, scratch);
    if constexpr (SQUARE) {
        for (size_t i = 0; i < 5; ++i) square_n(w[i], pa[i], m + 1, rest);
        square_n(r, a, m, rest);
        square_n(r + 6 * m, a + 3 * m, s, rest);
        below = {};
    } else {
        const Negatives of_b = toom4_evaluate(pb, b, m, s, scratch);
        below.at_minus_1 ^= of_b.at_minus_1;
        below.at_minus_2 ^= of_b.at_minus_2;
        for (size_t i = 0; i < 5; ++i) multiply_n(w[i], pa[i], pb[i], m + 1, rest);
        multiply_n(r, a, b, m, rest);
        multiply_n(r + 6 * m, a + 3 * m, b + 3 * m, s, rest);
    }
    if (below.at_minus_1) negate(w[1], l);
    if (below.at_minus_2) negate(w[3], l);
    toom4_interpolate(r, m, s, w);
}

void multiply_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n, uint64_t* scratch) {
    if (n < KARATSUBA_LIMBS) {
        multiply_schoolbook(r, a, n, b, n);
    } else if (n < TOOM3_LIMBS) {
        karatsuba(r, a, b, n, scratch);
    } else if (n < TOOM4_LIMBS) {
        toom3<false>(r, a, b, n, scratch);
    } else {
        toom4<false>(r, a, b, n, scratch);
    }
}

void square_n(uint64_t* r, const uint64_t* a, size_t n, uint64_t* scratch) {
    if (n < KARATSUBA_LIMBS) {
        square_schoolbook(r, a, n);
    } else if (n < TOOM3_SQUARE_LIMBS) {
        karatsuba_square(r, a, n, scratch);
    } else if (n < TOOM4_SQUARE_LIMBS) {
        toom3<true>(r, a, a, n, scratch);
    } else {
        toom4<true>(r, a, a, n, scratch);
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
