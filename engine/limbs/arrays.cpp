#include "engine/limbs/arrays.h"

#include "engine/limbs/division_step.h"

namespace fast {

uint64_t add_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t s = a[i] + carry;
        const uint64_t c1 = s < carry;
        const uint64_t t = s + b[i];
        carry = c1 + (t < s);
        r[i] = t;
    }
    return carry;
}

uint64_t sub_n(uint64_t* r, const uint64_t* a, const uint64_t* b, size_t n) {
    uint64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t x = a[i];
        const uint64_t y = b[i] + borrow;
        const uint64_t b1 = y < borrow;
        borrow = b1 + (x < y);
        r[i] = x - y;
    }
    return borrow;
}

uint64_t add_1(uint64_t* r, size_t n, uint64_t c) {
    for (size_t i = 0; i < n && c != 0; ++i) {
        r[i] += c;
        c = r[i] < c;
    }
    return c;
}

uint64_t sub_1(uint64_t* r, size_t n, uint64_t c) {
    for (size_t i = 0; i < n && c != 0; ++i) {
        const uint64_t x = r[i];
        r[i] = x - c;
        c = x < c;
    }
    return c;
}

uint64_t mul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 p = u128{a[i]} * m + carry;
        r[i] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
    }
    return carry;
}

uint64_t addmul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 p = u128{a[i]} * m + r[i] + carry;
        r[i] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
    }
    return carry;
}

int compare(const uint64_t* a, const uint64_t* b, size_t n) {
    for (size_t i = n; i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

uint64_t submul_1(uint64_t* r, const uint64_t* a, size_t n, uint64_t m) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 p = u128{a[i]} * m + carry;
        const auto low = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
        const uint64_t x = r[i];
        r[i] = x - low;
        carry += x < low;
    }
    return carry;
}

}  // namespace fast
