/*
 * Peels off base-10^9 digits by repeated division, lowest first, until no words are left; zero
 * gives one chunk.
 */
#include "engine/reference/chop.h"

#include <cassert>

#include "engine/reference/googol.h"

uint16_t plain_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    uint16_t position = count;
    do {
        assert(position > 0);
        const Quotient q = DIVGOOGOL(value, n, CHUNK);
        chunks[--position] = q.remainder;
        n = q.used;
    } while (n != 0);
    return position;
}
