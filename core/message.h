// The program's messages: code page 437 bytes ending in '$', as print string expects them.
// They are written in the source as UTF-8 and turned into their stored bytes at compile time;
// a character that code page 437 lacks, or a '$' inside a text, does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/platform.h"

namespace message_detail {

// Never defined: reached only while a message is encoded at compile time, where calling it stops
// the build with its name as the reason.
void text_is_not_utf8();
void a_dollar_would_end_the_message_early();
void character_outside_code_page_437();

template <size_t N>
struct Utf8Literal {
    char bytes[N];
    consteval Utf8Literal(const char (&text)[N]) {
        for (size_t i = 0; i < N; ++i) bytes[i] = text[i];
    }
};

struct Decoded {
    char32_t code_point;
    size_t length;
};

constexpr Decoded decode(const char* s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return char32_t(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b < 0x80) return {b, 1};
    if ((b & 0xE0) == 0xC0) return {(char32_t(b & 0x1F) << 6) | cont(1), 2};
    if ((b & 0xF0) == 0xE0) return {(char32_t(b & 0x0F) << 12) | (cont(1) << 6) | cont(2), 3};
    text_is_not_utf8();
    return {0, 1};
}

constexpr uint8_t to_cp437(char32_t c) {
    if (c == U'$') a_dollar_would_end_the_message_early();
    if (c < 0x80) return static_cast<uint8_t>(c);
    for (size_t k = 0; k < platform::CP437_HIGH.size(); ++k) {
        if (platform::CP437_HIGH[k] == c) return static_cast<uint8_t>(0x80 + k);
    }
    character_outside_code_page_437();
    return 0;
}

template <size_t N>
constexpr size_t encoded_length(const Utf8Literal<N>& text) {
    size_t count = 0;
    for (size_t i = 0; i + 1 < N; i += decode(text.bytes, i).length) ++count;
    return count;
}

}  // namespace message_detail

// A message: its code page 437 bytes and the '$' behind them.
template <message_detail::Utf8Literal TEXT>
consteval auto dos_message() {
    std::array<uint8_t, message_detail::encoded_length(TEXT) + 1> out{};
    size_t o = 0;
    for (size_t i = 0; i + 1 < sizeof(TEXT.bytes); ++o) {
        const auto d = message_detail::decode(TEXT.bytes, i);
        out[o] = message_detail::to_cp437(d.code_point);
        i += d.length;
    }
    out[o] = '$';
    return out;
}

// Whether a message names the count n: its decimals, with no digit on either side. A text that
// gives a count the program holds in a constant is checked against that constant with it.
template <size_t N>
constexpr bool names_count(const std::array<uint8_t, N>& message, uint32_t n) {
    char decimals[10] = {};
    size_t length = 0;
    for (uint32_t rest = n; length == 0 || rest != 0; rest /= 10) {
        decimals[length++] = static_cast<char>('0' + rest % 10);
    }
    const auto is_digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
    for (size_t at = 0; at + length <= N; ++at) {
        bool same = true;
        for (size_t k = 0; k < length && same; ++k)
            same = message[at + k] == decimals[length - 1 - k];
        if (same && (at == 0 || !is_digit(message[at - 1])) &&
            (at + length == N || !is_digit(message[at + length]))) {
            return true;
        }
    }
    return false;
}

template <size_t N>
void print_message(const std::array<uint8_t, N>& message) {
    platform::current().print_string(message.data());
}
