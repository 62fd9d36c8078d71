// Limbs, the 64-bit digits of the fast series and the fast conversion (limb arrays are least
// significant limb first), and the division of a two-limb value by a one-limb divisor that stays
// the same for a whole pass. Two ways of making the step are given, so that a pass can keep several
// independent chains of steps going on both the multiplier and the hardware divider at once:
//   - the reciprocal method (Moller and Granlund, "Improved division by invariant integers"):
//     one 64x64->128 product, one low product and a few adds with the reciprocal of the
//     divisor shifted until its top bit is set;
//   - the processor's own 128/64-bit division.
// Both take the remainder of the limb above and give the quotient limb and the new remainder.
// Each way has its x86-64 instructions and its C++ form, written on a 128-bit type Wide: the
// compiler's own where it has one, or the two 64-bit limbs of TwoLimbs. Every form is compiled
// wherever it can run and tested beside the others; the build chooses the one the kernels call.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "engine/limbs/two_limbs.h"

namespace fast {

// The 128-bit type of the kernels, chosen by its presence rather than by a list of processors.
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 u128;
#else
using u128 = TwoLimbs;
#endif

// Whether the divider step has a 128-bit division under it, the processor's or the compiler's;
// in halves it is slower than the reciprocal method, which then serves every chain.
#if defined(__SIZEOF_INT128__)
inline constexpr bool WIDE_DIVIDER = true;
#else
inline constexpr bool WIDE_DIVIDER = false;
#endif

// The quotient (fits a limb) and remainder of n by d.
constexpr uint64_t divide_limb(TwoLimbs n, uint64_t d, uint64_t& rest) {
    rest = n.hi;
    return halves_step(rest, n.lo, d);
}
#if defined(__SIZEOF_INT128__)
constexpr uint64_t divide_limb(u128 n, uint64_t d, uint64_t& rest) {
    rest = static_cast<uint64_t>(n % d);
    return static_cast<uint64_t>(n / d);
}
#endif

// n less the zero limbs on top.
inline size_t trimmed(const uint64_t* limbs, size_t n) {
    while (n > 0 && limbs[n - 1] == 0) --n;
    return n;
}

// A divisor d != 0 made ready for the reciprocal method: dn = d << shift has its top bit set,
// v = floor((2^128 - 1) / dn) - 2^64, and low = 2^shift - 1 masks the bits of a limb that a
// shift by `shift` moves into the limb above.
struct Reciprocal {
    uint64_t d;
    uint64_t dn;
    uint64_t v;
    uint64_t low;
    uint64_t high;   // ~low
    unsigned shift;  // 0 to 63
};

constexpr Reciprocal make_reciprocal(uint64_t d) {
    assert(d != 0);
    const auto shift = static_cast<unsigned>(__builtin_clzll(d));
    const uint64_t dn = d << shift;
    // (2^128 - 1) / dn - 2^64 = ((2^64 - 1 - dn) * 2^64 + 2^64 - 1) / dn, whose quotient fits
    // a limb since 2^64 - 1 - dn < dn.
    uint64_t rest = 0;
    const uint64_t v = divide_limb((u128{~dn} << 64) | ~uint64_t{0}, dn, rest);
    return {d, dn, v, (uint64_t{1} << shift) - 1, ~((uint64_t{1} << shift) - 1), shift};
}

// (r * 2^64 + u) / d with the reciprocal method. The remainder r < d is carried from step to
// step in the shifted form rn = r << shift, which lets the dividend be shifted one limb at a
// time: (r * 2^64 + u) << shift = (rn | u >> (64 - shift)) * 2^64 + (u << shift). Gives the
// quotient limb; rn becomes the new shifted remainder. The two forms below share this frame:
// the dividend's halves u1:u0 shifted in, and the last correction of the estimate q.
struct ShiftedDividend {
    uint64_t u1;
    uint64_t u0;
};

inline ShiftedDividend shifted_in(uint64_t rn, uint64_t u, const Reciprocal& d) {
    // One rotation gives both halves of u << shift, for every shift from 0 to 63.
    const uint64_t turned = std::rotl(u, static_cast<int>(d.shift));
    return {rn | (turned & d.low), turned & d.high};
}

inline uint64_t settled(uint64_t& rn, uint64_t q, uint64_t r, const Reciprocal& d) {
    if (r >= d.dn) [[unlikely]] {
        ++q;
        r -= d.dn;
    }
    rn = r;
    return q;
}

// In C++ on the 128-bit type Wide.
template <class Wide>
inline uint64_t portable_reciprocal_step(uint64_t& rn, uint64_t u, const Reciprocal& d) {
    const auto [u1, u0] = shifted_in(rn, u, d);
    // u1 < dn <= 2^64 - 1, so u1 + 1 does not wrap.
    const Wide p = Wide{d.v} * u1 + ((Wide{u1 + 1} << 64) | u0);
    uint64_t q = static_cast<uint64_t>(p >> 64);
    uint64_t r = u0 - q * d.dn;
    // The estimate q is the quotient or one more than it; r then lies above the low half of p.
    if (r > static_cast<uint64_t>(p)) {
        --q;
        r += d.dn;
    }
    return settled(rn, q, r, d);
}

#if defined(__x86_64__)
// The same steps written out, so that the low half of the product stays in a register: the
// compiler's 128-bit code sends it through memory, on the remainder's path.
inline uint64_t x86_reciprocal_step(uint64_t& rn, uint64_t u, const Reciprocal& d) {
    auto [u1, u0] = shifted_in(rn, u, d);
    uint64_t q;
    uint64_t lo = u1;
    uint64_t t;
    __asm__(
        "mulq %[v]\n\t"
        "addq %[u0], %%rax\n\t"
        "adcq %[u1p], %%rdx\n\t"
        "movq %%rdx, %[t]\n\t"
        "imulq %[dn], %[t]\n\t"
        "subq %[t], %[u0]\n\t"
        "leaq (%[u0], %[dn]), %[t]\n\t"
        "cmpq %[u0], %%rax\n\t"
        "cmovbq %[t], %[u0]\n\t"
        "sbbq $0, %%rdx"
        : "+a"(lo), "=&d"(q), [t] "=&r"(t), [u0] "+r"(u0)
        : [v] "rm"(d.v), [u1p] "r"(u1 + 1), [dn] "r"(d.dn)
        : "cc");
    return settled(rn, q, u0, d);
}
#endif

// The kernels' reciprocal step.
inline uint64_t reciprocal_step(uint64_t& rn, uint64_t u, const Reciprocal& d) {
#if defined(__x86_64__) && !defined(RUVA_PORTABLE_KERNELS)
    return x86_reciprocal_step(rn, u, d);
#else
    return portable_reciprocal_step<u128>(rn, u, d);
#endif
}

// The remainder held by a reciprocal chain, unshifted.
inline uint64_t reciprocal_remainder(uint64_t rn, const Reciprocal& d) { return rn >> d.shift; }

// (r * 2^64 + u) / d on the processor's divider, r < d. Gives the quotient limb; r becomes the
// remainder. In C++ on the 128-bit type Wide, which for TwoLimbs is a division in halves.
template <class Wide>
inline uint64_t portable_hardware_step(uint64_t& r, uint64_t u, uint64_t d) {
    assert(r < d);
    return divide_limb((Wide{r} << 64) | u, d, r);
}

#if defined(__x86_64__)
inline uint64_t x86_hardware_step(uint64_t& r, uint64_t u, uint64_t d) {
    assert(r < d);
    uint64_t q;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "0"(u), "1"(r), "rm"(d) : "cc");
    return q;
}
#endif

// The kernels' divider step.
inline uint64_t hardware_step(uint64_t& r, uint64_t u, uint64_t d) {
#if defined(__x86_64__) && !defined(RUVA_PORTABLE_KERNELS)
    return x86_hardware_step(r, u, d);
#else
    return portable_hardware_step<u128>(r, u, d);
#endif
}

// One division step on the divider (HARDWARE) or by the reciprocal; r is the remainder in the
// form that way keeps it (shifted for the reciprocal method).
template <bool HARDWARE>
inline uint64_t division_step(uint64_t& r, uint64_t u, const Reciprocal& d) {
    if constexpr (HARDWARE) {
        return hardware_step(r, u, d.d);
    } else {
        return reciprocal_step(r, u, d);
    }
}

template <bool HARDWARE>
inline uint64_t chain_remainder(uint64_t r, const Reciprocal& d) {
    if constexpr (HARDWARE) {
        return r;
    } else {
        return reciprocal_remainder(r, d);
    }
}

}  // namespace fast
