#include "engine/chop.h"

#include "engine/fast_chop.h"

uint16_t CHOPGOOGOL(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    return fast_chop(count, n, value, chunks);
}
