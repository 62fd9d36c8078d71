// The peer of the series and of the conversion, written with GMP's mpn layer: 64-bit limbs,
// least significant first, the same passes in the same order as the program's straightforward
// series (copy the
// power into the term, multiply the term by m, divide it by (4k+1)(4k+3) -- twice from k = 16384
// on -- fold it into the sum, divide the power by x^4). It shares no code with the program.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gmp_peer {

using Limbs = std::vector<mp_limb_t>;

// The fixed-point sum of the three series for a count of decimals (at least 5), in `limbs`
// limbs; limbs * 64 bits must hold every value below 10^(decimals+4). With `fault` the first
// series uses a wrong multiplier, so that the sum differs from the program's.
Limbs series_sum(uint32_t decimals, mp_size_t limbs, bool fault = false);

// 10^e by GMP's power: the peer of the series' scale.
void ten_power(mpz_t r, uint32_t e);

// A GOOGOL of `words` 32-bit words, index 0 the most significant, as (words + 1) / 2 limbs.
Limbs limbs_of(const uint32_t* googol, uint16_t words);

// The limbs in use: the count without the zero limbs on top.
mp_size_t used_limbs(const Limbs& value);

// mpn_get_str in base 10 of the value's limbs in use, which it clobbers: the decimal digits as
// values 0 to 9, most significant first, into `digits`; gives their count.
size_t get_str(mp_limb_t* value, mp_size_t used, unsigned char* digits);

// The value's decimal text, from an untouched copy.
std::string decimal_text(const Limbs& value);

}  // namespace gmp_peer
