#include "engine/chop.h"

#include <cassert>

#include "engine/fast_chop.h"

uint16_t CHOPGOOGOL(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    return fast_chop(count, n, value, chunks);
}

uint16_t plain_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    uint16_t position = count;
    do {
        assert(position > 0);
        const Quotient q = DIVGOOGOL(value, n, 1000000000u);
        chunks[--position] = q.remainder;
        n = q.used;
    } while (n != 0);
    return position;
}
