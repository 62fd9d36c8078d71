// Products of limb arrays (least significant limb first): the schoolbook product and square
// below KARATSUBA_LIMBS, Karatsuba's from there, Toom-Cook 3 from TOOM3_LIMBS and Toom-Cook 4
// from TOOM4_LIMBS (the engine's tuning; a square's thresholds beside them). {p, n} is the value
// of the n limbs from p. Nothing here allocates: a caller passes the scratch that a product
// needs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tuning.h"

namespace fast {

// KARATSUBA_LIMBS, TOOM3_LIMBS, TOOM4_LIMBS and their squares' are in the engine's tuning.
static_assert(
    KARATSUBA_LIMBS >= 2 && TOOM3_LIMBS >= 48 && TOOM3_SQUARE_LIMBS >= 48 && TOOM4_LIMBS >= 96 &&
        TOOM4_SQUARE_LIMBS >= 96,
    "multiply_scratch holds Toom-Cook 3's values from 48 limbs on, Toom-Cook 4's from 96");

// Limbs of scratch that multiply and square need for operands of up to n limbs.
constexpr size_t multiply_scratch(size_t n) { return 8 * n + 256; }

// {r, an + bn} = {a, an} * {b, bn}, an >= bn >= 1. r overlaps neither operand nor scratch
// (multiply_scratch(an) limbs); a and b may be the same.
void multiply(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn,
              uint64_t* scratch);
// The schoolbook product {r, an + bn} = {a, an} {b, bn}, an >= bn >= 1, r overlapping neither,
// in each of its forms: by columns in portable C++ and in x86-64's instructions, and by rows on
// the two carry chains of adcx and adox (with mulx), for processors that have BMI2 and ADX
// (adx_present, asked of the processor once). multiply's products end in the fastest form
// that the build and the processor have.
void portable_schoolbook(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn);
#if defined(__x86_64__)
void x86_schoolbook(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn);
void adx_schoolbook(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn);
bool adx_present();
#endif

// {r, 2n} = {a, n}^2, n >= 1; r overlaps neither a nor scratch (multiply_scratch(n) limbs).
void square(uint64_t* r, const uint64_t* a, size_t n, uint64_t* scratch);

}  // namespace fast
