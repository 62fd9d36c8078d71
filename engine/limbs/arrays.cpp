/*
 * Single-pass loops over limb arrays, the base for the long division, the reciprocal and Barrett's
 * division. Sums, differences and products run from limb 0 up, passing a carry or borrow between
 * limbs and returning what leaves the top, which the caller must place or check. The quotient and
 * the comparison start at the top limb instead. Sum and difference exist in two forms, chosen at
 * compile time. Nothing is kept between calls.
 */
#include "engine/limbs/arrays.h"

#include "engine/limbs/division_step.h"

namespace fast {

uint64_t portable_add_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t s = a[i] + carry;
        const uint64_t c1 = s < carry;
        const uint64_t t = s + b[i];
        // At most one of the two additions wraps: if a[i] + carry does, s is 0 and adding b[i]
        // cannot. The carry thus stays 0 or 1.
        carry = c1 + (t < s);
        r[i] = t;
    }
    return carry;
}

uint64_t portable_sub_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
    uint64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t x = a[i];
        // With b[i] = 2^64 - 1 and a borrow of 1, y wraps to 0. Then b1 is 1, x < y is false and
        // r[i] = x, so the borrow is again exactly 1.
        const uint64_t y = b[i] + borrow;
        const uint64_t b1 = y < borrow;
        borrow = b1 + (x < y);
        r[i] = x - y;
    }
    return borrow;
}

#if defined(__x86_64__)
// One carry chain through the whole array: the n % 4 loose limbs first, then blocks of four;
// lea, dec and jrcxz leave the carry flag alone. OP is adc or sbb.
#define RUVA_CARRY_CHAIN(OP)                                \
    "xorl %k[c], %k[c]\n\t" /* clears the carry flag too */ \
    "testq %[loose], %[loose]\n\t"                          \
    "jz 2f\n"                                               \
    "1:\n\t"                                                \
    "movq (%[a]), %[t0]\n\t" OP                             \
    " (%[b]), %[t0]\n\t"                                    \
    "movq %[t0], (%[r])\n\t"                                \
    "leaq 8(%[a]), %[a]\n\t"                                \
    "leaq 8(%[b]), %[b]\n\t"                                \
    "leaq 8(%[r]), %[r]\n\t"                                \
    "decq %[loose]\n\t"                                     \
    "jnz 1b\n"                                              \
    "2:\n\t"                                                \
    "jrcxz 4f\n"                                            \
    "3:\n\t"                                                \
    "movq (%[a]), %[t0]\n\t"                                \
    "movq 8(%[a]), %[t1]\n\t" OP " (%[b]), %[t0]\n\t" OP    \
    " 8(%[b]), %[t1]\n\t"                                   \
    "movq %[t0], (%[r])\n\t"                                \
    "movq %[t1], 8(%[r])\n\t"                               \
    "movq 16(%[a]), %[t0]\n\t"                              \
    "movq 24(%[a]), %[t1]\n\t" OP " 16(%[b]), %[t0]\n\t" OP \
    " 24(%[b]), %[t1]\n\t"                                  \
    "movq %[t0], 16(%[r])\n\t"                              \
    "movq %[t1], 24(%[r])\n\t"                              \
    "leaq 32(%[a]), %[a]\n\t"                               \
    "leaq 32(%[b]), %[b]\n\t"                               \
    "leaq 32(%[r]), %[r]\n\t"                               \
    "decq %%rcx\n\t"                                        \
    "jnz 3b\n"                                              \
    "4:\n\t"                                                \
    "adcl $0, %k[c]"

uint64_t x86_add_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
    // For n = 11, 3 loose limbs and 2 blocks; for n = 0 both loops are skipped and the carry is 0.
    size_t loose = n % 4;
    size_t blocks = n / 4;
    uint64_t carry, t0, t1;
    // The block count must sit in rcx, which jrcxz tests. The outputs are early-clobber because
    // they are written while the pointers are still in use, and "memory" tells the compiler that
    // limbs change behind those pointers.
    __asm__ volatile(RUVA_CARRY_CHAIN("adcq")
                     : [c] "=&r"(carry), [t0] "=&r"(t0), [t1] "=&r"(t1), [r] "+r"(r), [a] "+r"(a),
                       [b] "+r"(b), [loose] "+r"(loose), "+c"(blocks)
                     :
                     : "cc", "memory");
    return carry;
}

uint64_t x86_sub_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
    size_t loose = n % 4;
    size_t blocks = n / 4;
    uint64_t borrow, t0, t1;
    // sbb keeps its borrow in the same carry flag, so the closing adcl gives 0 or 1 here too.
    __asm__ volatile(RUVA_CARRY_CHAIN("sbbq")
                     : [c] "=&r"(borrow), [t0] "=&r"(t0), [t1] "=&r"(t1), [r] "+r"(r), [a] "+r"(a),
                       [b] "+r"(b), [loose] "+r"(loose), "+c"(blocks)
                     :
                     : "cc", "memory");
    return borrow;
}
#undef RUVA_CARRY_CHAIN
#endif

uint64_t add_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
#if defined(__x86_64__) && !defined(RUVA_PORTABLE_KERNELS)
    return x86_add_n(r, a, b, n);
#else
    return portable_add_n(r, a, b, n);
#endif
}

uint64_t sub_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
#if defined(__x86_64__) && !defined(RUVA_PORTABLE_KERNELS)
    return x86_sub_n(r, a, b, n);
#else
    return portable_sub_n(r, a, b, n);
#endif
}

// c may be any limb value; after the first limb it is 0 or 1. Adding 1 to the limbs {2^64 - 1, 5}
// gives {0, 6} and returns 0. With n = 0, c comes back unchanged.
uint64_t add_1(uint64_t* r, size_t n, uint64_t c) {
    for (size_t i = 0; i < n && c != 0; ++i) {
        r[i] += c;
        c = r[i] < c;
    }
    return c;
}

uint64_t sub_1(uint64_t* r, size_t n, uint64_t c) {
    for (size_t i = 0; i < n && c != 0; ++i) {
        // The old limb is kept because the borrow test needs it after r[i] is overwritten.
        const uint64_t x = r[i];
        r[i] = x - c;
        c = x < c;
    }
    return c;
}

uint64_t mul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        // Widening a[i] first keeps the full product. With B = 2^64 the sum is at most (B - 1)^2 +
        // (B - 1) = B^2 - B, so it fits.
        const u128 p = u128{a[i]} * m + carry;
        r[i] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
    }
    return carry;
}

uint64_t addmul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        // Even with both addends at their largest, (B - 1)^2 + 2(B - 1) = B^2 - 1 just fits in 128
        // bits.
        const u128 p = u128{a[i]} * m + r[i] + carry;
        r[i] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
    }
    return carry;
}

uint64_t divide_1(uint64_t* q, const uint64_t* a, size_t n, uint64_t d) {
    uint64_t r = 0;
    // r is the remainder of the limbs above, below d, so each step's quotient fits one limb.
    for (size_t i = n; i-- > 0;) q[i] = hardware_step(r, a[i], d);
    return r;
}

int compare(const uint64_t* a, const uint64_t* b, size_t n) {
    // The highest differing limb decides; n = 0 compares equal.
    for (size_t i = n; i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

uint64_t submul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 p = u128{a[i]} * m + carry;
        const auto low = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
        const uint64_t x = r[i];
        r[i] = x - low;
        // This cannot overflow: the high half reaches 2^64 - 1 only when low is 0, and then x <
        // low is false. divide_schoolbook compares the returned limb with the one above to see
        // whether its quotient estimate was one too large.
        carry += x < low;
    }
    return carry;
}

}  // namespace fast
