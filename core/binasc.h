// Conversions between unsigned 32-bit values and ASCII decimal text, and two helpers for
// zero-terminated strings. No state.
#pragma once

#include <cstdint>

// Writes value modulo 10^width as exactly width digits, zero-filled on the left, into
// destination[0 .. width-1]; no terminator. width >= 1.
void BINTOASCDEC(uint32_t value, uint16_t width, uint8_t* destination);

struct DecimalValue {
    uint32_t value;  // meaningful only when failed is false
    bool failed;     // a non-digit, or a value above 4294967295
};

// The value of a zero-terminated string of decimal digits; the empty string gives 0.
DecimalValue ASCDECTOBIN(const uint8_t* text);

// The number of bytes before the first zero byte.
uint16_t STRLENGTH(const uint8_t* text);

// Replaces the string's zero byte with '$', so that print string can show it.
void STRNULLTODOLLAR(uint8_t* text);
