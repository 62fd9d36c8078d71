// The pi series computed fast: the same terms and the same sum as ARCTAN's pair loop, with
// 64-bit limbs and several pairs of a series handled in one sweep down the power.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fast_division.h"

// The three series into WORK.sum and the scale 10^(DIGITS+1) into WORK.scale, from four
// cleared buffers, GOOGOLLEN <= 16384 and DIGITS >= 5: the very words that INITGS and the three
// ARCTANs leave there. The term and power buffers are not used.
void fast_series();

namespace fast {

// Limb arrays below are least significant limb first. Word i of a GOOGOL of G words belongs to
// limb (G - 1 - i) / 2, as its high half when G - 1 - i is odd.
inline constexpr size_t MAX_LIMBS = 8192;  // a GOOGOL of 16384 words
inline constexpr size_t LIMB_PAD = 8;      // limbs above that a sweep may touch
inline constexpr int SWEEP_PAIRS = 4;      // pairs of a series per sweep

inline size_t limbs_for(uint16_t g) {
    return (size_t{g} + 1) / 2;
}
void words_to_limbs(uint64_t* limbs, const uint32_t* words, uint16_t g);
void limbs_to_words(uint32_t* words, const uint64_t* limbs, uint16_t g);

// The divisors of pair k of a series: d = (4k+1)(4k+3) and m = (4k+3)x^2 - (4k+1) < 2^32.
struct PairDivisors {
    Reciprocal d;
    uint32_t m;
};
PairDivisors pair_divisors(uint32_t k, uint32_t x);

// One sweep over the power P of a pair k (n limbs): adds (or, with subtract, takes away) in
// sum the SWEEP_PAIRS terms floor(P_j * m_j / d_j) of P_j = floor(P / x4^j), j = 0 to
// SWEEP_PAIRS - 1, with the divisors pairs[j], and leaves floor(P / x4^SWEEP_PAIRS) in power.
// Carries and borrows go up the sum until absorbed, never past limb sum_limbs - 1. The caller
// keeps n + SWEEP_PAIRS <= sum_limbs, n + SWEEP_PAIRS - 1 limbs in power, and the sum in range.
void sweep_pairs(uint64_t* sum, size_t sum_limbs, uint64_t* power, size_t n, const Reciprocal& x4,
                 const PairDivisors* pairs, bool subtract);

// value = value * m over n limbs; gives the carry out of the top limb.
uint64_t multiply_limbs(uint64_t* value, size_t n, uint64_t m);

// value = value / d over n limbs, top limb first; gives the remainder.
uint64_t divide_limbs(uint64_t* value, size_t n, const Reciprocal& d);

}  // namespace fast
