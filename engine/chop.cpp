#include "engine/chop.h"

#include "engine/fast_chop.h"
#include "engine/radix.h"

namespace {

// From this many chunks (about 40000 decimals) on, the conversion by halves is the faster, on
// one thread and on four alike (measured in the benchmark's convert rows).
constexpr uint16_t BY_HALVES_CHUNKS = 4500;

}  // namespace

uint16_t CHOPGOOGOL(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    return count >= BY_HALVES_CHUNKS ? radix_chop(count, n, value, chunks)
                                     : fast_chop(count, n, value, chunks);
}
