// The pi series computed fast: the same terms and the same sum as ARCTAN's pair loop, with
// 64-bit limbs and four pairs of a series handled in one sweep down the power.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fast_division.h"

// The three series into work_buffers.sum and the scale 10^(DIGITS+1) into work_buffers.scale, from
// four cleared buffers, GOOGOLLEN <= 16384 and DIGITS >= 5: the very words that INITGS and the
// three ARCTANs leave there. The term and power buffers are not used.
void fast_series();

namespace fast {

// Limb arrays here are least significant limb first. Word i of a GOOGOL of G words belongs to
// limb (G - 1 - i) / 2, as its high half when G - 1 - i is odd.
inline constexpr size_t MAX_LIMBS = 8192;  // a GOOGOL of 16384 words
inline constexpr size_t LIMB_PAD = 8;      // limbs above a value that its passes may touch
inline constexpr int SWEEP_PAIRS = 4;      // pairs of a series per sweep

inline size_t limbs_for(uint16_t g) { return (size_t{g} + 1) / 2; }
void words_to_limbs(uint64_t* limbs, const uint32_t* words, uint16_t g);
void limbs_to_words(uint32_t* words, const uint64_t* limbs, uint16_t g);

// The divisors of J pairs k to k + J - 1 of a series taken from the power P_k in one pass:
// term[j] is x^(4j) d_(k+j), power is x^(4J); d_(k+j) = (4(k+j)+1)(4(k+j)+3) and m_(k+j) =
// (4(k+j)+3) x^2 - (4(k+j)+1).
template <int J>
struct NestedDivisors {
    Reciprocal power;
    Reciprocal term[J];
    uint64_t x4j[J];  // x^(4j)
    uint64_t d[J];
    uint32_t m[J];
};

// The divisors of a sweep: pairs k and k + 1 (taken from P_k), k + 2 and k + 3 (from P_(k+2)).
// x is 18, 57 or 239 and k at most 31440, where every divisor fits a limb.
struct SweepDivisors {
    NestedDivisors<SWEEP_PAIRS / 2> a;
    NestedDivisors<SWEEP_PAIRS / 2> b;
};
SweepDivisors sweep_divisors(uint32_t k, uint32_t x);

// One sweep down the power P = P_k (n >= 1 limbs; limb n may be written, with 0): adds to sum
// (or, with subtract, takes away from it) the terms floor(P_(k+j) m_(k+j) / d_(k+j)) of
// P_(k+j) = floor(P / x^(4j)), j = 0 to SWEEP_PAIRS - 1, and leaves P_(k+SWEEP_PAIRS) in power.
// Carries and borrows go up the sum until absorbed, never past limb sum_limbs - 1; the caller
// keeps n + 2 <= sum_limbs and the result within the sum's limbs.
void sweep_pairs(uint64_t* sum, size_t sum_limbs, uint64_t* power, size_t n,
                 const SweepDivisors& divisors, bool subtract);

// value = value * m over n limbs; gives the carry out of the top limb.
uint64_t multiply_limbs(uint64_t* value, size_t n, uint64_t m);

// value = value / d over n limbs, top limb first, d != 0; gives the remainder.
uint64_t divide_limbs(uint64_t* value, size_t n, uint64_t d);

}  // namespace fast
