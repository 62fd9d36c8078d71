/*
 * Does arithmetic in place on numbers of GOOGOLLEN 32-bit words, most significant first and
 * right-aligned, so that the n used words start at index GOOGOLLEN - n. Add and subtract run from
 * the last word towards index 0 and pass a leftover carry or borrow into the words above the n.
 * Multiply and divide take one-word factors and give the new used length, which the caller passes
 * to the next call.
 */
#include "engine/reference/googol.h"

#include <cassert>

#include "core/runvars.h"

namespace {

// The carry of an add, taken into the word at index `above` and on up while it turns FFFFFFFFh
// words into 0. Gives false when it ran out past index 0, which the caller's sum never allows.
bool ripple_carry(GOOGOL target, int above) {
    for (int i = above; i >= 0; --i) {
        if (++target[i] != 0) return true;
    }
    return false;
}

// The borrow of a subtract, the same way up through 0 words.
bool ripple_borrow(GOOGOL target, int above) {
    for (int i = above; i >= 0; --i) {
        // The test sees the word before the decrement: 5 becomes 4 and ends the borrow, 0 becomes
        // FFFFFFFFh and passes it on.
        if (target[i]-- != 0) return true;
    }
    return false;
}

}  // namespace

void ADDGOOGOL(GOOGOL target, const uint32_t* source, uint16_t n) {
    const uint16_t g = GOOGOLLEN;
    assert(n >= 1 && n <= g);
    uint32_t carry = 0;
    for (int i = g - 1; i >= g - n; --i) {
        const uint64_t t = uint64_t{target[i]} + source[i] + carry;
        target[i] = static_cast<uint32_t>(t);
        carry = static_cast<uint32_t>(t >> 32);
    }
    assert(carry == 0 || n < g);
    if (carry != 0) {
        [[maybe_unused]] const bool absorbed = ripple_carry(target, g - n - 1);
        assert(absorbed);
    }
}

void SUBGOOGOL(GOOGOL target, const uint32_t* source, uint16_t n) {
    const uint16_t g = GOOGOLLEN;
    assert(n >= 1 && n <= g);
    uint32_t borrow = 0;
    for (int i = g - 1; i >= g - n; --i) {
        const uint64_t t = uint64_t{target[i]} - source[i] - borrow;
        target[i] = static_cast<uint32_t>(t);
        // A negative difference wraps to at least 2^64 - 2^32, so bit 63 is the borrow.
        borrow = static_cast<uint32_t>(t >> 63);
    }
    assert(borrow == 0 || n < g);
    if (borrow != 0) {
        [[maybe_unused]] const bool absorbed = ripple_borrow(target, g - n - 1);
        assert(absorbed);
    }
}

uint32_t mul_words(uint32_t* top, uint16_t n, uint32_t multiplier) {
    uint32_t carry = 0;
    for (int i = n - 1; i >= 0; --i) {
        // Cannot overflow: (2^32 - 1)^2 + 2^32 - 1 is below 2^64.
        const uint64_t p = uint64_t{top[i]} * multiplier + carry;
        top[i] = static_cast<uint32_t>(p);
        carry = static_cast<uint32_t>(p >> 32);
    }
    return carry;
}

uint16_t MULGOOGOL(GOOGOL value, uint16_t n, uint32_t multiplier) {
    const uint16_t g = GOOGOLLEN;
    assert(n >= 1 && n <= g);
    const uint32_t carry = mul_words(value + (g - n), n, multiplier);
    if (carry == 0) return n;
    assert(n < g);
    if (n == g) return n;
    value[g - n - 1] = carry;
    return static_cast<uint16_t>(n + 1);
}

uint32_t div_words(uint32_t* top, uint16_t n, uint32_t divisor, uint32_t r) {
    assert(divisor != 0 && r < divisor);
    for (uint16_t i = 0; i < n; ++i) {
        // As r < divisor, the quotient of v is below 2^32 and the cast loses nothing.
        const uint64_t v = (uint64_t{r} << 32) | top[i];
        top[i] = static_cast<uint32_t>(v / divisor);
        r = static_cast<uint32_t>(v % divisor);
    }
    return r;
}

uint16_t trim_used(const uint32_t* value, uint16_t n) {
    const uint16_t g = GOOGOLLEN;
    assert(n <= g);
    // Dividing by one word shortens a value by at most one word, so two checks also cover one zero
    // word already on top.
    if (n != 0 && value[g - n] == 0) --n;
    if (n != 0 && value[g - n] == 0) --n;
    return n;
}

Quotient DIVGOOGOL(GOOGOL value, uint16_t n, uint32_t divisor) {
    const uint16_t g = GOOGOLLEN;
    assert(n >= 1 && n <= g && divisor != 0);
    const uint32_t r = div_words(value + (g - n), n, divisor, 0);
    return {r, trim_used(value, n)};
}

uint16_t DIVGOOGOL2(GOOGOL value, uint16_t n, uint32_t k) {
    const uint64_t a = 4 * uint64_t{k} + 1;
    const uint64_t b = 4 * uint64_t{k} + 3;
    assert(b <= 0xFFFFFFFFu);
    const uint64_t ab = a * b;
    // Dividing by b and then by a gives the same floor as dividing by ab, so one pass serves while
    // ab fits a word: up to k = 16383, where 65533 * 65535 = 4294705155.
    if (ab <= 0xFFFFFFFFu) return DIVGOOGOL(value, n, static_cast<uint32_t>(ab)).used;
    n = DIVGOOGOL(value, n, static_cast<uint32_t>(b)).used;
    // A quotient of zero leaves nothing to divide by the second factor.
    if (n == 0) return 0;
    return DIVGOOGOL(value, n, static_cast<uint32_t>(a)).used;
}

void COPYGOOGOL(GOOGOL target, const uint32_t* source, uint16_t n) {
    const uint16_t g = GOOGOLLEN;
    assert(n >= 1 && n <= g);
    for (int i = g - n; i < g; ++i) target[i] = source[i];
}

uint32_t POW10(uint8_t e) {
    assert(e >= 1 && e <= 8);
    uint32_t p = 1;
    while (e-- > 0) p *= 10;
    return p;
}
