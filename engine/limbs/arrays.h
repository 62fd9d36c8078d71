// The one-pass operations on limb arrays, least significant limb first: sums, differences,
// products, differences and the quotient by one limb, and the comparison. {r, n} is the value of
// the n limbs from r.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fast {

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
// {q, n} = {a, n} / d, d != 0, top limb first on the processor's divider; gives the remainder.
// q may be a.
uint64_t divide_1(uint64_t* q, const uint64_t* a, size_t n, uint64_t d);
// The sign of {a, n} - {b, n}: -1, 0 or 1.
int compare(const uint64_t* a, const uint64_t* b, size_t n);

// {r, n} -= {a, n} * m; gives the limb that the product takes away above. r and a do not
// overlap.
uint64_t submul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m);

}  // namespace fast
