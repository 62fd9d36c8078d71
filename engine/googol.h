// GOOGOL arithmetic. A GOOGOL is an array of GOOGOLLEN (G) unsigned 32-bit words, index 0 the
// most significant at the lowest address, index G-1 the least significant. Its caller keeps a
// used length n beside it: the n words at indices G-n to G-1. The word above is index G-n-1.
// Every primitive works in place over the used words, allocates nothing and touches nothing
// outside its array.
#pragma once

#include <cstdint>

using GOOGOL = uint32_t*;

struct Quotient {
    uint32_t remainder;
    uint16_t used;  // the new used length
};

// target += source over n words (1 <= n <= G), the same indices in both. The carry goes into
// the word above and on up until a word absorbs it, never past index 0; the caller keeps the
// sum below 2^(32G). Words above the absorbing one are untouched.
void ADDGOOGOL(GOOGOL target, const uint32_t* source, uint16_t n);

// target -= source over n words (1 <= n <= G); the borrow goes up like ADDGOOGOL's carry. The
// caller keeps target >= source.
void SUBGOOGOL(GOOGOL target, const uint32_t* source, uint16_t n);

// The fold operation of a series: ADDGOOGOL or SUBGOOGOL.
using FoldOperation = void (*)(GOOGOL target, const uint32_t* source, uint16_t n);

// value *= multiplier over n words (1 <= n <= G). A non-zero final carry is stored (not added)
// into the word above and the result is n + 1; otherwise the word above is left alone and the
// result is n. With n = G the caller guarantees that the carry is 0.
uint16_t MULGOOGOL(GOOGOL value, uint16_t n, uint32_t multiplier);

// value /= divisor over n words (1 <= n <= G, divisor != 0), most significant first. Gives the
// remainder and the used length less the zero words now on top, at most two of them.
Quotient DIVGOOGOL(GOOGOL value, uint16_t n, uint32_t divisor);

// value = floor(value / ((4k+1)(4k+3))): one division while the product fits a word (k up to
// 16383), by 4k+3 and then by 4k+1 from k = 16384 on. Gives the used length.
uint16_t DIVGOOGOL2(GOOGOL value, uint16_t n, uint32_t k);

// The n least significant words of source to the same indices of target; nothing else changes.
void COPYGOOGOL(GOOGOL target, const uint32_t* source, uint16_t n);

// 10^e for 1 <= e <= 8.
uint32_t POW10(uint8_t e);

// The division step of DIVGOOGOL over n words from the top one, with the remainder r < divisor
// carried in from a word above that lies outside the array. Gives the remainder; no trimming.
uint32_t div_words(uint32_t* top, uint16_t n, uint32_t divisor, uint32_t r);

// The multiplication step of MULGOOGOL over n words, the least significant last. Gives the
// final carry and writes nothing above the n words.
uint32_t mul_words(uint32_t* top, uint16_t n, uint32_t multiplier);

// The used length n trimmed of the zero words on top, at most two of them.
uint16_t trim_used(const uint32_t* value, uint16_t n);
