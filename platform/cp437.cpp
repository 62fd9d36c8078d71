/*
 * Turns one code page 437 byte into UTF-8, its length chosen by the code point's size.
 */
#include "platform/cp437.h"

namespace platform {

Utf8 utf8_of(uint8_t b) {
    if (b < 0x80) return {{static_cast<char>(b)}, 1};
    const char32_t c = CP437_HIGH[b - 0x80];
    // Two bytes carry 11 bits: é, U+00E9, becomes C3 A9.
    if (c < 0x800) {
        return {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))}, 2};
    }
    return {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
             static_cast<char>(0x80 | (c & 0x3F))},
            3};
}

}  // namespace platform
