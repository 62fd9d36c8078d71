// Products of limb arrays (least significant limb first, limbs.h): the one-limb passes, the
// schoolbook product and square below KARATSUBA_LIMBS, Karatsuba's above, and the powers of
// five that the scale and the conversion are built from. {p, n} is the value of the n limbs
// from p. Nothing here allocates: a caller passes the scratch that a product needs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/limbs.h"

namespace fast {

// Operands from this many limbs on are split in two (Karatsuba); below it, schoolbook.
inline constexpr size_t KARATSUBA_LIMBS = 32;
// From this many limbs on, in three (Toom-Cook 3); a square's own threshold beside it.
inline constexpr size_t TOOM3_LIMBS = 128;
inline constexpr size_t TOOM3_SQUARE_LIMBS = 128;
static_assert(KARATSUBA_LIMBS >= 2 && TOOM3_LIMBS >= 48 && TOOM3_SQUARE_LIMBS >= 48,
              "multiply_scratch holds Toom-Cook 3's values from 48 limbs on");

// {r, n} = {a, n} + {b, n}, n >= 0; gives the carry out. r may be a or b.
uint64_t add_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n);
// {r, n} = {a, n} - {b, n}; gives the borrow out. r may be a or b.
uint64_t sub_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n);
// The forms of the two: portable C++, and x86-64's carry chains where the processor has them.
uint64_t portable_add_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n);
uint64_t portable_sub_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n);
#if defined(__x86_64__)
uint64_t x86_add_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n);
uint64_t x86_sub_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n);
#endif
// {r, n} += c, the carry taken up until a limb absorbs it; gives the carry out of limb n - 1.
uint64_t add_1(uint64_t* r, size_t n, uint64_t c);
// {r, n} -= c likewise; gives the borrow out of limb n - 1.
uint64_t sub_1(uint64_t* r, size_t n, uint64_t c);
// {r, n} = {a, n} * m; gives the limb above. r may be a.
uint64_t mul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m);
// {r, n} += {a, n} * m; gives the limb above. r and a do not overlap.
uint64_t addmul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m);
// The sign of {a, n} - {b, n}: -1, 0 or 1.
int compare(const uint64_t* a, const uint64_t* b, size_t n);

// Limbs of scratch that multiply and square need for operands of up to n limbs.
constexpr size_t multiply_scratch(size_t n) { return 7 * n + 256; }

// {r, an + bn} = {a, an} * {b, bn}, an >= bn >= 1. r overlaps neither operand nor scratch
// (multiply_scratch(an) limbs); a and b may be the same.
void multiply(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn,
              uint64_t* scratch);
// {r, 2n} = {a, n}^2, n >= 1; r overlaps neither a nor scratch (multiply_scratch(n) limbs).
void square(uint64_t* r, const uint64_t* a, size_t n, uint64_t* scratch);

// Limbs of 5^e: 5^e < 2^(64 five_power_limbs(e)).
constexpr size_t five_power_limbs(uint32_t e) { return (size_t{e} * 2322 / 1000) / 64 + 1; }

// {r, n} = 5^e, left to right by squares: the top bits of e in one limb, then a square for each
// bit below them and a multiplication by 5 for each bit set. Gives n, the limbs without zeros on
// top. r and other each hold five_power_limbs(e) + 2 limbs; scratch multiply_scratch of that.
size_t five_power(uint64_t* r, uint32_t e, uint64_t* other, uint64_t* scratch);

// {r, n} = 10^e = 5^e 2^e; gives n. r holds ten_power_limbs(e) limbs, scratch
// ten_power_scratch(e).
constexpr size_t ten_power_limbs(uint32_t e) { return five_power_limbs(e) + e / 64 + 3; }
constexpr size_t ten_power_scratch(uint32_t e) {
    return five_power_limbs(e) + 2 + multiply_scratch(five_power_limbs(e) + 2);
}
size_t ten_power(uint64_t* r, uint32_t e, uint64_t* scratch);

}  // namespace fast
