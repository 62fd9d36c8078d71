/*
 * Encodes one code page 437 byte as one, two or three bytes of UTF-8.
 */
#include "platform/cp437.h"

namespace platform {

void append_utf8(std::string& out, uint8_t b) {
    if (b < 0x80) {
        out.push_back(static_cast<char>(b));
        return;
    }
    const char32_t c = CP437_HIGH[b - 0x80];
    if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // Byte B0h maps to U+2591 and goes out as E2 96 91.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace platform
