/*
 * Builds 5^e by repeated squaring between two arrays, then 10^e by shifting that power left e bits
 * in place.
 */
#include "engine/limbs/powers.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "engine/limbs/arrays.h"
#include "engine/limbs/division_step.h"
#include "engine/limbs/multiply.h"

namespace fast {

size_t five_power(uint64_t* r, uint32_t e, uint64_t* other, uint64_t* scratch) {
    constexpr uint32_t IN_ONE_LIMB = 27;  // 5^27 < 2^64 < 5^28
    int low_bits = 0;
    while ((e >> low_bits) > IN_ONE_LIMB) ++low_bits;
    // The squares alternate between the two arrays; start in the one that ends as r.
    uint64_t* x = low_bits % 2 == 0 ? r : other;
    uint64_t* y = low_bits % 2 == 0 ? other : r;
    x[0] = 1;
    for (uint32_t i = 0; i < (e >> low_bits); ++i) x[0] *= 5;
    size_t n = 1;
    // For e = 55, low_bits is 1: 5^27 starts in other, its square 5^54 lands in r, and bit 0,
    // being set, makes it 5^55.
    for (int bit = low_bits - 1; bit >= 0; --bit) {
        square(y, x, n, scratch);
        n = trimmed(y, 2 * n);
        if ((e >> bit) & 1) {
            y[n] = mul_1(y, y, n, 5);
            n += y[n] != 0;
        }
        std::swap(x, y);
    }
    assert(x == r && n <= five_power_limbs(e));
    return n;
}

size_t ten_power(uint64_t* r, uint32_t e, uint64_t* scratch) {
    const size_t n = five_power(r, e, scratch, scratch + five_power_limbs(e) + 2);
    const size_t whole = e / 64;
    const unsigned part = e % 64;
    r[n] = 0;
    // Top down, as each write lands above the limbs still to be read. A part of 0 is handled apart
    // because shifting a limb by 64 is undefined.
    for (size_t i = n + 1; i-- > 0;) {
        const uint64_t below = i > 0 ? r[i - 1] : 0;
        r[i + whole] = part == 0 ? r[i] : (r[i] << part) | (below >> (64 - part));
    }
    std::fill(r, r + whole, 0);
    return trimmed(r, n + whole + 1);
}

}  // namespace fast
