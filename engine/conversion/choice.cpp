/*
 * Sends each conversion to one of two interchangeable ways by its chunk count alone; n plays no
 * part in the choice.
 */
#include "engine/conversion/choice.h"

#include "engine/conversion/by_halves.h"
#include "engine/conversion/division_sweeps.h"
#include "engine/tuning.h"

uint16_t CHOPGOOGOL(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    return count >= fast::BY_HALVES_CHUNKS ? radix_chop(count, n, value, chunks)
                                           : fast_chop(count, n, value, chunks);
}
