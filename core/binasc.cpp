#include "core/binasc.h"

void BINTOASCDEC(uint32_t value, uint16_t width, uint8_t* destination) {
    for (uint8_t* p = destination + width; p != destination;) {
        *--p = static_cast<uint8_t>('0' + value % 10);
        value /= 10;
    }
}

DecimalValue ASCDECTOBIN(const uint8_t* text) {
    constexpr uint64_t LIMIT = 0xFFFFFFFFu;
    uint64_t value = 0;
    // place grows by ten at every position and never wraps; once it exceeds 32 bits any
    // digit but 0 fails, so no string is too long as such.
    uint64_t place = 1;
    for (uint16_t i = STRLENGTH(text); i-- > 0;) {
        const uint8_t c = text[i];
        if (c < '0' || c > '9') return {0, true};
        const uint64_t d = c - '0';
        if (d != 0) {
            if (place > LIMIT || d * place > LIMIT || value + d * place > LIMIT) return {0, true};
            value += d * place;
        }
        if (place <= LIMIT) place *= 10;
    }
    return {static_cast<uint32_t>(value), false};
}

uint16_t STRLENGTH(const uint8_t* text) {
    uint16_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

void STRNULLTODOLLAR(uint8_t* text) { text[STRLENGTH(text)] = '$'; }
