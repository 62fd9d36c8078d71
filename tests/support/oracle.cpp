/*
 * Computes reference values for the tests in exact GMP integers, with fractions scaled by a power
 * of ten and each division truncated. One paired series routine serves both the program-defined
 * sum and the count of its pairs, so the two agree on where a series ends. Pi itself takes a
 * separate route, term by term, and the remaining functions import word arrays, lay out digits and
 * size numbers.
 */
#include "support/oracle.h"

namespace oracle {

mpz_class from_words(const uint32_t* words, size_t n) {
    mpz_class v;
    mpz_import(v.get_mpz_t(), n, 1, sizeof(uint32_t), 0, 0, words);
    return v;
}

mpz_class from_limbs(const uint64_t* limbs, size_t n) {
    mpz_class v;
    mpz_import(v.get_mpz_t(), n, -1, sizeof(uint64_t), 0, 0, limbs);
    return v;
}

namespace {

mpz_class power(unsigned long base, unsigned long e) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), base, e);
    return r;
}

// Joins two neighbouring arctangent terms in one fraction: with a = 4k+1 and b = 4k+3, 1/(a*x^a) -
// 1/(b*x^b) = (b*x*x - a)/(a*b*x^b). For scale 10^9, c = 20 and x = 239, p starts at 1464, adds
// 1464 * 171362 / 3 = 83624656 and drops to 0, so the count is 1.
mpz_class arctan_pairs(const mpz_class& scale, uint32_t c, uint32_t x, uint32_t* count) {
    const mpz_class x4 = power(x, 4);
    mpz_class p = scale * c / power(x, 3);
    mpz_class sum = 0;
    uint32_t k = 0;
    do {
        const mpz_class a = 4 * mpz_class(k) + 1;
        const mpz_class b = 4 * mpz_class(k) + 3;
        const mpz_class m = b * x * x - a;
        sum += p * m / (a * b);
        p /= x4;
        ++k;
    } while (p != 0);
    if (count != nullptr) *count = k;
    return sum;
}

// arctan(1/x) * scale, truncated term by term; the error is below the number of terms.
mpz_class arctan_plain(const mpz_class& scale, unsigned long x) {
    mpz_class sum = 0;
    mpz_class p = scale / x;
    const unsigned long x2 = x * x;
    for (unsigned long n = 1; p != 0; n += 2) {
        if ((n / 2) % 2 == 0) {
            sum += p / n;
        } else {
            sum -= p / n;
        }
        p /= x2;
    }
    return sum;
}

}  // namespace

mpz_class series_sum(uint32_t digits) {
    const mpz_class scale = power(10, digits + 1);
    return arctan_pairs(scale, 48, 18, nullptr) + arctan_pairs(scale, 32, 57, nullptr) -
           arctan_pairs(scale, 20, 239, nullptr);
}

uint32_t pairs(uint32_t digits, uint32_t c, uint32_t x) {
    uint32_t count = 0;
    arctan_pairs(power(10, digits + 1), c, x, &count);
    return count;
}

mpz_class pi_floor(uint32_t decimals) {
    const unsigned guard = 20;
    const mpz_class scale = power(10, decimals + guard);
    // The truncation errors, multiplied by 16 and 4, are meant to stay within the 20 guard digits
    // cut off below.
    const mpz_class pi = 16 * arctan_plain(scale, 5) - 4 * arctan_plain(scale, 239);
    return pi / power(10, guard);
}

std::string digit_text(const mpz_class& value) {
    const std::string s = value.get_str(10);
    std::string text = " 3.\r\n ";
    size_t groups = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const size_t placed = i - 1;
        // A separator goes in only when another digit follows, so the text never ends in one; the
        // first line break comes after 50 decimals.
        if (placed > 0 && placed % 5 == 0) {
            ++groups;
            text += groups % 10 == 0 ? "\r\n " : " ";
        }
        text.push_back(s[i]);
    }
    return text;
}

// For 5 digits the limit 10^9 is below 2^32 and one word is enough; for 6 it is 10^10 and takes
// two.
uint32_t words_for(uint32_t digits) {
    const mpz_class limit = power(10, digits + 4);
    uint32_t words = 1;
    mpz_class capacity = power(2, 32);
    while (capacity < limit) {
        capacity *= power(2, 32);
        ++words;
    }
    return words;
}

}  // namespace oracle
