// Independent references for the tests, written with GMP and sharing no code with the program.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oracle {

// The sum the program defines for a digit count: for each of the three series, the terms
// T_k = floor(P_k * m_k / ((4k+1)(4k+3))) with P_k = floor(10^(digits+1) * c / x^(4k+3)),
// added for x = 18 and 57 and subtracted for x = 239. Computed once for each count in a test
// process, and from SUMS_KEPT_FROM decimals on once for the whole suite: ctest runs each test in
// a process of its own, and the largest sums take seconds. They are kept in the build tree, under
// a name that changes with this oracle's source.
const mpz_class& series_sum(uint32_t digits);
inline constexpr uint32_t SUMS_KEPT_FROM = 50000;

// base^e.
mpz_class power_of(unsigned long base, unsigned long e);
inline mpz_class ten_to(unsigned long e) { return power_of(10, e); }

// The 64-bit limbs of v, whatever the width of GMP's own.
inline size_t limbs_of(const mpz_class& v) { return (mpz_sizeinbase(v.get_mpz_t(), 2) + 63) / 64; }
// v in n 64-bit limbs, the least significant first; throws when it does not fit.
void to_limbs(const mpz_class& v, uint64_t* limbs, size_t n);
std::vector<uint64_t> to_limbs(const mpz_class& v, size_t n);
// v in n 32-bit words, the most significant first, as a GOOGOL holds it; throws when it does not
// fit.
std::vector<uint32_t> to_words(const mpz_class& v, size_t n);

// The value of n 32-bit words, the most significant first, as a GOOGOL holds them.
mpz_class from_words(const uint32_t* words, size_t n);
inline mpz_class from_words(const std::vector<uint32_t>& words) {
    return from_words(words.data(), words.size());
}
// The value of n 64-bit limbs, the least significant first.
mpz_class from_limbs(const uint64_t* limbs, size_t n);

// The number of pairs a series runs for a digit count.
uint32_t pairs(uint32_t digits, uint32_t c, uint32_t x);

// floor(pi * 10^decimals), from Machin's formula with guard digits.
mpz_class pi_floor(uint32_t decimals);

// The digit text of a value whose decimal form is "3" followed by the decimals: " 3." CR LF,
// then the decimals in groups of five, one space between groups, CR LF space after every tenth.
std::string digit_text(const mpz_class& value);

// ceil((digits + 4) * log 10 / log 2^32), decided exactly in integers: the fewest 32-bit words
// that hold every value below 10^(digits+4).
uint32_t words_for(uint32_t digits);

}  // namespace oracle
