/*
 * Moves the caller's words into the one shared limb buffer, so conversions must not overlap, and
 * afterwards lays the chunks out in reverse, lowest last.
 */
#include "engine/conversion/ends.h"

#include <cassert>
#include <cstring>

#include "core/runvars.h"
#include "engine/googol_limbs.h"
#include "engine/limbs/division_step.h"
#include "engine/sizes.h"
#include "engine/working_memory.h"

namespace fast {

size_t take_value(uint16_t n, GOOGOL value) {
    const uint16_t g = GOOGOLLEN;
    uint64_t* limbs = working_memory.value;
    const size_t whole = limbs_for(n);
    assert(whole <= MAX_LIMBS);
    // The most significant word comes first, so the used words are the last n.
    words_to_limbs(limbs, value + (g - n), n);
    std::memset(limbs + whole, 0, LIMB_PAD * sizeof(uint64_t));
    std::memset(value + (g - n), 0, size_t{n} * sizeof(uint32_t));
    // The division loop trims at most two zero words from its used length at a time.
    assert(2 * trimmed(limbs, whole) + 2 >= n);
    return whole;
}

uint16_t place_chunks(const uint32_t* from_bottom, size_t held, uint16_t count, uint32_t* chunks) {
    // With count 5 and from_bottom 7, 8, 0, top becomes 2: chunks[4] = 7, chunks[3] = 8, and 3 is
    // returned.
    size_t top = held;
    while (top > 1 && from_bottom[top - 1] == 0) --top;
    assert(top <= count);
    for (size_t i = 0; i < top; ++i) chunks[count - 1 - i] = from_bottom[i];
    return static_cast<uint16_t>(count - top);
}

}  // namespace fast
