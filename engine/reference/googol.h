// GOOGOL arithmetic word by word: the straightforward primitives that the fast engine stands
// in for, defined in the reference library, which the tests and benchmarks link and the program
// does not. Every primitive works in place, allocates nothing and touches nothing outside its
// array; each one reads G from GOOGOLLEN (the GOOGOL's layout: engine/googol.h).
#pragma once

#include <cstdint>

#include "engine/googol.h"

struct Quotient {
    uint32_t remainder;
    uint16_t used;  // the new used length
};

// target += source, source taken over its n words (1 <= n <= G) at the same indices in target.
// The final carry goes into the word above and on up while it turns FFFFFFFFh words into 0, until
// a word absorbs it; with no final carry the words above the n are not touched. Reads only the n
// words of source. The caller keeps the whole target (all G words) below 2^(32G) after the add,
// so the carry is 0 when n = G and never runs out past index 0.
void ADDGOOGOL(GOOGOL target, const uint32_t* source, uint16_t n);

// target -= source over n words (1 <= n <= G). The final borrow goes into the word above and on
// up while it turns 0 words into FFFFFFFFh, until a non-zero word absorbs it; with no final
// borrow the words above the n are not touched. Reads only the n words of source. The caller
// keeps the whole target >= source, so the borrow is 0 when n = G and never runs out past index 0.
void SUBGOOGOL(GOOGOL target, const uint32_t* source, uint16_t n);

// The fold operation of a series: ADDGOOGOL or SUBGOOGOL.
using FoldOperation = void (*)(GOOGOL target, const uint32_t* source, uint16_t n);

// value *= multiplier over n words (1 <= n <= G). A non-zero final carry is stored (not added)
// into the word above and the result is n + 1; otherwise the word above is not touched and the
// result is n. Nothing further up is touched. With n = G the caller guarantees that the carry is
// 0 (mul_words serves a caller that holds the extra word itself).
uint16_t MULGOOGOL(GOOGOL value, uint16_t n, uint32_t multiplier);

// value /= divisor over n words (1 <= n <= G, divisor != 0), most significant first; touches only
// the n words. Gives the remainder and the used length less the zero words now on top, at most
// two of them, so it may still count zero words after a used length that was too large.
Quotient DIVGOOGOL(GOOGOL value, uint16_t n, uint32_t divisor);

// value = floor(value / ((4k+1)(4k+3))) over n words (1 <= n <= G, 4k+3 < 2^32); the remainders
// are dropped. One DIVGOOGOL while the product fits a word (k up to 16383); from k = 16384 on a
// DIVGOOGOL by 4k+3, then one by 4k+1 over the used length the first gave, unless that is 0.
// Gives the used length of the last division, so up to four zero words may be trimmed.
uint16_t DIVGOOGOL2(GOOGOL value, uint16_t n, uint32_t k);

// The n least significant words of source (1 <= n <= G) to the same indices of target; nothing
// else in either array changes.
void COPYGOOGOL(GOOGOL target, const uint32_t* source, uint16_t n);

// 10^e for 1 <= e <= 8.
uint32_t POW10(uint8_t e);

// The division step of DIVGOOGOL over the n words from top down (n may be 0), with r < divisor
// the remainder carried in from a word above that the caller holds outside the array: the words
// become floor((r * 2^(32n) + value) / divisor). Gives the remainder; no trimming.
uint32_t div_words(uint32_t* top, uint16_t n, uint32_t divisor, uint32_t r);

// The multiplication step of MULGOOGOL over the n words from top down, the least significant
// last. Gives the final carry and writes nothing outside the n words.
uint32_t mul_words(uint32_t* top, uint16_t n, uint32_t multiplier);

// The used length n (n <= G) trimmed of the zero words on top, at most two of them.
uint16_t trim_used(const uint32_t* value, uint16_t n);
