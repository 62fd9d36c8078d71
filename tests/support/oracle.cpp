/*
 * Works out with GMP the values the tests hold the program to: word and limb conversions, the
 * series sum, pi, its digit text and the word count for a digit count. A request to series_sum is
 * met from a map in memory, then for large counts from a file under RUVA_ORACLE_SUMS, and only
 * then by running arctan_pairs for the three series. The conversions do not depend on GMP's own
 * limb width, since they name the element size in each import and export.
 */
#include "support/oracle.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace oracle {

mpz_class from_words(const uint32_t* words, size_t n) {
    mpz_class v;
    // Order 1 takes the first word as the most significant, so {1, 0} gives 2^32.
    mpz_import(v.get_mpz_t(), n, 1, sizeof(uint32_t), 0, 0, words);
    return v;
}

mpz_class from_limbs(const uint64_t* limbs, size_t n) {
    mpz_class v;
    mpz_import(v.get_mpz_t(), n, -1, sizeof(uint64_t), 0, 0, limbs);
    return v;
}

mpz_class power_of(unsigned long base, unsigned long e) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), base, e);
    return r;
}

void to_limbs(const mpz_class& v, uint64_t* limbs, size_t n) {
    // Zero is let through first because mpz_sizeinbase gives 1 for it, which would demand a limb
    // even when n is 0. The sum rounds up: 2^64 has 65 bits and needs (65 + 63) / 64 = 2 limbs.
    if (v != 0 && (mpz_sizeinbase(v.get_mpz_t(), 2) + 63) / 64 > n) {
        throw std::length_error("to_limbs");
    }
    // mpz_export writes only the limbs in use, and none for zero, so the higher ones must be
    // cleared here.
    std::fill(limbs, limbs + n, 0);
    mpz_export(limbs, nullptr, -1, sizeof(uint64_t), 0, 0, v.get_mpz_t());
}

std::vector<uint64_t> to_limbs(const mpz_class& v, size_t n) {
    std::vector<uint64_t> limbs(n, 0);
    to_limbs(v, limbs.data(), n);
    return limbs;
}

std::vector<uint32_t> to_words(const mpz_class& v, size_t n) {
    const size_t used = v == 0 ? 0 : (mpz_sizeinbase(v.get_mpz_t(), 2) + 31) / 32;
    if (used > n) throw std::length_error("to_words");
    std::vector<uint32_t> words(n, 0);
    // The used words go at the end, leaving leading zeros: 5 in three words becomes {0, 0, 5}.
    mpz_export(words.data() + n - used, nullptr, 1, sizeof(uint32_t), 0, 0, v.get_mpz_t());
    return words;
}

namespace {

mpz_class power(unsigned long base, unsigned long e) { return power_of(base, e); }

// Each pass adds two neighbouring arctan terms as one fraction: m / (a * b) equals x^2 / a - 1 /
// b. For x = 18 and k = 0, a = 1, b = 3 and m = 3 * 324 - 1 = 971. The loop body runs before p is
// tested, so the count is at least 1.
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
        // Truncating at each step loses nothing against one division by the full power, since
        // floor(floor(u / v) / w) = floor(u / (v * w)).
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
        // The signs alternate: n = 1 is added, 3 subtracted, 5 added.
        if ((n / 2) % 2 == 0) {
            sum += p / n;
        } else {
            sum -= p / n;
        }
        p /= x2;
    }
    return sum;
}

mpz_class compute_series_sum(uint32_t digits) {
    const mpz_class scale = power(10, digits + 1);
    // Gauss's formula for pi, multiplied out: 48 arctan(1/18) + 32 arctan(1/57) - 20
    // arctan(1/239).
    return arctan_pairs(scale, 48, 18, nullptr) + arctan_pairs(scale, 32, 57, nullptr) -
           arctan_pairs(scale, 20, 239, nullptr);
}

std::string kept_path(uint32_t digits) {
    return std::string(RUVA_ORACLE_SUMS) + "/series-sum-" + std::to_string(digits) + ".gmp";
}

bool read_kept(uint32_t digits, mpz_class& sum) {
    std::FILE* f = std::fopen(kept_path(digits).c_str(), "rb");
    if (f == nullptr) return false;
    const size_t read = mpz_inp_raw(sum.get_mpz_t(), f);
    // A file with bytes after the number is refused like an unreadable one; the caller then
    // overwrites whatever was left in sum.
    const bool whole = read != 0 && std::fgetc(f) == EOF;
    std::fclose(f);
    return whole;
}

// Written aside and renamed into place, so that a test process reads a whole file or none.
void keep(uint32_t digits, const mpz_class& sum) {
    std::error_code ignored;
    std::filesystem::create_directories(RUVA_ORACLE_SUMS, ignored);
    const std::string path = kept_path(digits);
    const std::string aside = path + "." + std::to_string(::getpid());
    std::FILE* f = std::fopen(aside.c_str(), "wb");
    if (f == nullptr) return;
    const bool written = mpz_out_raw(f, sum.get_mpz_t()) != 0;
    // fclose may be the first to report a failed write, so its result counts before the rename.
    // Errors are ignored: a sum that is not kept is computed again by a later process.
    if (std::fclose(f) == 0 && written) {
        std::filesystem::rename(aside, path, ignored);
    }
    std::filesystem::remove(aside, ignored);
}

}  // namespace

const mpz_class& series_sum(uint32_t digits) {
    static std::mutex mutex;
    static std::map<uint32_t, mpz_class> sums;
    // Held through the computation too, so a second thread asking for the same count waits instead
    // of repeating it.
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = sums.find(digits); found != sums.end()) return found->second;
    mpz_class sum;
    if (digits < SUMS_KEPT_FROM || !read_kept(digits, sum)) {
        sum = compute_series_sum(digits);
        if (digits >= SUMS_KEPT_FROM) keep(digits, sum);
    }
    // The reference stays good as the map grows, because std::map does not move its elements.
    return sums.emplace(digits, std::move(sum)).first->second;
}

uint32_t pairs(uint32_t digits, uint32_t c, uint32_t x) {
    uint32_t count = 0;
    arctan_pairs(power(10, digits + 1), c, x, &count);
    return count;
}

mpz_class pi_floor(uint32_t decimals) {
    // Truncation errors, even multiplied by 16 and 4, stay far below 10^20, so they fall within
    // the digits dropped at the end.
    const unsigned guard = 20;
    const mpz_class scale = power(10, decimals + guard);
    const mpz_class pi = 16 * arctan_plain(scale, 5) - 4 * arctan_plain(scale, 239);
    return pi / power(10, guard);
}

std::string digit_text(const mpz_class& value) {
    const std::string s = value.get_str(10);
    std::string text = " 3.\r\n ";
    size_t groups = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const size_t placed = i - 1;
        // The separator goes in ahead of a digit, never after the last one: 50 decimals end
        // without a line break, and a 51st brings it.
        if (placed > 0 && placed % 5 == 0) {
            ++groups;
            text += groups % 10 == 0 ? "\r\n " : " ";
        }
        text.push_back(s[i]);
    }
    return text;
}

uint32_t words_for(uint32_t digits) {
    const mpz_class limit = power(10, digits + 4);
    uint32_t words = 1;
    mpz_class capacity = power(2, 32);
    // capacity is 2^(32 * words). Five digits need 10^9, which fits in one word; six need 10^10,
    // above 2^32, and so two.
    while (capacity < limit) {
        capacity *= power(2, 32);
        ++words;
    }
    return words;
}

}  // namespace oracle
