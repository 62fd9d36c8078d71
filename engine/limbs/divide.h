// Division of limb arrays (least significant limb first): the schoolbook long division, a
// reciprocal by Newton's iteration, and the division by a divisor whose reciprocal is known
// (Barrett's, in blocks of quotient limbs), exact through its correction steps. Nothing here
// allocates.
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

// A reciprocal for quotients of h limbs by {p, k}: {x, h + 2} = floor(B^(k+h) / {p, k}) less at
// most 3, never more, 1 <= h <= k, p[k - 1] != 0; from the top h + 2 limbs of p alone when
// there are more. h = k gives reciprocal(p) itself. scratch: block_reciprocal_scratch(k) limbs.
constexpr size_t block_reciprocal_scratch(size_t k) { return reciprocal_scratch(k) + k + 2; }
void block_reciprocal(uint64_t* x, const uint64_t* p, size_t k, size_t h, uint64_t* scratch,
                      Multiply product = multiply);

// The most correction steps of a block of divide_barrett.
inline constexpr uint64_t BARRETT_STEPS = 6;

constexpr size_t barrett_scratch(size_t k) { return 16 * k + 320; }

// {v, vn} = {q, k + 1} * {p, k} + {r, k} with {r, k} < {p, k}, for {v, vn} < B^(2k), vn <= 2k,
// p[k - 1] != 0 and {x, h + 2} = block_reciprocal(p, k, h): the quotient in blocks of h limbs,
// each by Barrett's method with the top limbs of x. Gives the quotient and the remainder in full
// (zeros on top); q and r overlap nothing. scratch: barrett_scratch(k) limbs.
void divide_barrett(uint64_t* q, uint64_t* r, const uint64_t* v, size_t vn, const uint64_t* p,
                    size_t k, const uint64_t* x, size_t h, uint64_t* scratch,
                    Multiply product = multiply);

}  // namespace fast
