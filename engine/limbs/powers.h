// Powers of five and of ten: in one limb at compile time, and as limb arrays, left to right by
// squares, for the scale of the series and the divisors of the conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/limbs/multiply.h"

namespace fast {

// base^e in one limb, at compile time; it must fit.
constexpr uint64_t power_of(uint64_t base, unsigned e) {
    return e == 0 ? 1 : base * power_of(base, e - 1);
}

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
