// Division of limb arrays (least significant limb first): the schoolbook
// long division, a reciprocal by Newton's iteration, and the division by a divisor whose
// reciprocal is known (Barrett's), exact through its correction steps. Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/limbs/multiply.h"
#include "engine/tuning.h"

namespace fast {

// A way of forming the products, with multiply's contract (multiply.h): multiply itself, or one
// that shares a large product out among threads.
using Multiply = void (*)(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn,
                          uint64_t* scratch);

// {value, n} = {value, n} / d, d != 0; gives the remainder.
uint64_t divide_limbs(uint64_t* value, size_t n, uint64_t d);

// Limbs of scratch of divide_schoolbook with a dividend of un limbs and a divisor of dn.
constexpr size_t schoolbook_scratch(size_t un, size_t dn) { return un + dn + 1; }

// {u, un} = {q, un - dn + 1} * {d, dn} + remainder, un >= dn >= 1, d[dn - 1] != 0: the quotient
// into q and the remainder into the low dn limbs of u, whose limbs above become 0 (Knuth's
// algorithm D). q overlaps neither u nor d nor scratch.
void divide_schoolbook(uint64_t* q, uint64_t* u, size_t un, const uint64_t* d, size_t dn,
                       uint64_t* scratch);

// Divisors below NEWTON_LIMBS limbs (the engine's tuning) have their reciprocal by long division.
// The most that a reciprocal falls short.
inline constexpr uint64_t RECIPROCAL_SHORTFALL = 4;

constexpr size_t reciprocal_scratch(size_t k) { return 12 * k + 256; }

// {x, k + 2} = floor(B^(2k) / {p, k}) less at most RECIPROCAL_SHORTFALL - 1, never more; B =
// 2^64, k >= 1, p[k - 1] != 0. scratch: reciprocal_scratch(k) limbs.
void reciprocal(uint64_t* x, const uint64_t* p, size_t k, uint64_t* scratch,
                Multiply product = multiply);

constexpr size_t barrett_scratch(size_t k) { return 14 * k + 128; }

// {v, vn} = {q, k + 1} * {p, k} + {r, k} with {r, k} < {p, k}, for {v, vn} < B^(2k), vn <= 2k,
// p[k - 1] != 0 and {x, k + 2} = reciprocal(p). Gives the quotient and the remainder in full
// (zeros on top); q and r overlap nothing. scratch: barrett_scratch(k) limbs.
void divide_barrett(uint64_t* q, uint64_t* r, const uint64_t* v, size_t vn, const uint64_t* p,
                    size_t k, const uint64_t* x, uint64_t* scratch, Multiply product = multiply);

}  // namespace fast
