// The decimal text helpers: fixed-width digits, digit text to a 32-bit value, and the two
// zero-terminated string helpers.
#include "core/binasc.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> zero_terminated(const std::string& s) {
    std::vector<uint8_t> bytes(s.begin(), s.end());
    bytes.push_back(0);
    return bytes;
}

struct FieldCase {
    uint32_t value;
    uint16_t width;
    std::string digits;
};

TEST(BinToAscDec, WritesExactlyTheFieldAndNothingAroundIt) {
    const std::vector<FieldCase> cases = {
        {999999999, 9, "999999999"},
        {1000000000, 9, "000000000"},
        {0, 9, "000000000"},
        {5, 2, "05"},
        {1234, 2, "34"},
        {7, 2, "07"},
        {123, 2, "23"},
        {0, 1, "0"},
        {9, 1, "9"},
        {4294967295u, 10, "4294967295"},
        {4294967295u, 12, "004294967295"},
        {4294967295u, 3, "295"},
        {42, 9, "000000042"},
        {100000, 5, "00000"},
    };
    for (const FieldCase& c : cases) {
        // A guard byte on each side shows that only the field is written.
        std::vector<uint8_t> buffer(c.width + 2u, 0xA5);
        BINTOASCDEC(c.value, c.width, buffer.data() + 1);
        EXPECT_EQ(buffer.front(), 0xA5) << c.value << " width " << c.width;
        EXPECT_EQ(buffer.back(), 0xA5) << c.value << " width " << c.width;
        EXPECT_EQ(std::string(buffer.begin() + 1, buffer.end() - 1), c.digits)
            << c.value << " width " << c.width;
    }
}

struct TextCase {
    std::string text;
    bool failed;
    uint32_t value;  // when not failed
};

TEST(AscDecToBin, DigitStringsUpToThirtyTwoBitsAndNothingElse) {
    const std::string thirty_zeros(30, '0');
    const std::vector<TextCase> cases = {
        {"", false, 0},
        {"0", false, 0},
        {"8", false, 8},
        {"100", false, 100},
        {"0100", false, 100},
        {"0000000000100", false, 100},
        {thirty_zeros + "100", false, 100},
        {thirty_zeros + "4294967295", false, 4294967295u},
        {thirty_zeros, false, 0},
        {"157822", false, 157822},
        {"4294967295", false, 4294967295u},
        {"4294967290", false, 4294967290u},
        {"3999999999", false, 3999999999u},
        {"4294967296", true, 0},
        {"4294967300", true, 0},
        {"5000000000", true, 0},
        {"9999999999", true, 0},
        {"10000000000", true, 0},
        {thirty_zeros + "4294967296", true, 0},
        {"1" + thirty_zeros, true, 0},
        {"18446744073709551616", true, 0},  // 2^64: a wrapped place would let this pass
        // A tail holds up to 126 bytes: past 64 places a 64-bit place value would have wrapped to 0
        // and the leading 1 would weigh nothing.
        {"1" + std::string(64, '0') + "100", true, 0},
        {std::string(70, '0') + "100", false, 100},
        {"12a", true, 0},
        {"a12", true, 0},
        {"1a2", true, 0},
        {"-5", true, 0},
        {"+5", true, 0},
        {" 5", true, 0},
        {"5 ", true, 0},
        {"5\t", true, 0},
        {"1.5", true, 0},
        {"/", true, 0},  // the byte below '0'
        {":", true, 0},  // the byte above '9'
        {"5\xB5", true, 0},
        {"9999999999a", true, 0},
    };
    for (const TextCase& c : cases) {
        const std::vector<uint8_t> bytes = zero_terminated(c.text);
        const DecimalValue got = ASCDECTOBIN(bytes.data());
        EXPECT_EQ(got.failed, c.failed) << '"' << c.text << '"';
        if (!c.failed && !got.failed) {
            EXPECT_EQ(got.value, c.value) << '"' << c.text << '"';
        }
    }
}

// Random digit strings up to 42 characters, many with leading zeros and many near the
// 32-bit limit, against GMP: a string fails exactly when its value exceeds 4294967295.
TEST(AscDecToBin, AgreesWithGmpOnRandomDigitStrings) {
    std::mt19937 rng(1992);
    const mpz_class limit("4294967295");
    for (int i = 0; i < 20000; ++i) {
        const size_t zeros = rng() % 4 == 0 ? rng() % 30 : 0;
        std::string text(zeros, '0');
        // Either any digits, or ten digits whose first ones are those of the limit.
        const bool near_limit = rng() % 2 == 0;
        const size_t free_digits = near_limit ? 1 + rng() % 4 : rng() % 13;
        if (near_limit) text += std::string("4294967295", 10 - free_digits);
        for (size_t k = 0; k < free_digits; ++k)
            text.push_back(static_cast<char>('0' + rng() % 10));
        const std::vector<uint8_t> bytes = zero_terminated(text);
        const DecimalValue got = ASCDECTOBIN(bytes.data());
        const mpz_class expected = text.empty() ? mpz_class(0) : mpz_class(text, 10);
        ASSERT_EQ(got.failed, expected > limit) << text;
        if (!got.failed) {
            ASSERT_EQ(got.value, expected.get_ui()) << text;
        }
    }
}

TEST(StrLength, CountsTheBytesBeforeTheFirstZero) {
    const std::vector<std::pair<std::string, uint16_t>> cases = {
        {std::string("\0", 1), 0},
        {std::string("0100\0", 5), 4},
        {std::string("ab$c\0de\0", 8), 4},
        {std::string(300, 'x') + std::string("\0", 1), 300},
    };
    for (const auto& [text, length] : cases) {
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        EXPECT_EQ(STRLENGTH(bytes.data()), length);
    }
}

TEST(StrNullToDollar, ReplacesOnlyTheFirstZeroByte) {
    std::vector<uint8_t> bytes = {'0', '1', '0', '0', 0, 'X', 0};
    STRNULLTODOLLAR(bytes.data());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'0', '1', '0', '0', '$', 'X', 0}));

    std::vector<uint8_t> empty = {0, 0};
    STRNULLTODOLLAR(empty.data());
    EXPECT_EQ(empty, (std::vector<uint8_t>{'$', 0}));
}

}  // namespace
