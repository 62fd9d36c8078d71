/*
 * Converts the sum to chunks sized from DIGITS, in a block it allocates, printing a message before
 * and after.
 */
#include "output/convert.h"

#include "core/runvars.h"
#include "engine/conversion/choice.h"
#include "engine/googol.h"
#include "platform/stage_times.h"

Chunks CONVERTPI(const SumBuffer& sum) {
    const uint16_t count = chunk_count(DIGITS);
    platform::Segment block = ALLOCMEM(count);
    auto* chunks = static_cast<uint32_t*>(platform::current().segment_address(block));
    print_message(CONVERTMSG);
    const uint16_t top = CHOPGOOGOL(count, GOOGOLLEN, sum.words, chunks);
    platform::stage_done("conversion");
    print_message(DONEMSG);
    // The block is not freed here: chunks still points into it after the return.
    return {chunks, top, count};
}
