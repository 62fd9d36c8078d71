// Products of limb arrays (least significant limb first): the schoolbook product and square
// below KARATSUBA_LIMBS, Karatsuba's from there and Toom-Cook 3 from TOOM3_LIMBS. {p, n} is the
// value of the n limbs from p. Nothing here allocates: a caller passes the scratch that a product
// needs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tuning.h"

namespace fast {

// KARATSUBA_LIMBS, TOOM3_LIMBS and TOOM3_SQUARE_LIMBS are in the engine's tuning.
static_assert(KARATSUBA_LIMBS >= 2 && TOOM3_LIMBS >= 48 && TOOM3_SQUARE_LIMBS >= 48,
              "multiply_scratch holds Toom-Cook 3's values from 48 limbs on");

// Limbs of scratch that multiply and square need for operands of up to n limbs.
constexpr size_t multiply_scratch(size_t n) { return 7 * n + 256; }

// {r, an + bn} = {a, an} * {b, bn}, an >= bn >= 1. r overlaps neither operand nor scratch
// (multiply_scratch(an) limbs); a and b may be the same.
void multiply(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn,
              uint64_t* scratch);
// {r, 2n} = {a, n}^2, n >= 1; r overlaps neither a nor scratch (multiply_scratch(n) limbs).
void square(uint64_t* r, const uint64_t* a, size_t n, uint64_t* scratch);

}  // namespace fast
