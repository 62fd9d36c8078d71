/*
 * Times one run of the series over four work buffers. CALCPI first sets GOOGOLLEN from DIGITS,
 * because allocation and clearing both use that length, and work_buffers must point at the new
 * blocks before RUVA reads it. series_begun_at carries a reading from begin_series_early to the
 * CALCPI that follows; that call or stop_series_early empties it.
 */
#include "engine/calcpi.h"

#include <algorithm>
#include <optional>

#include "core/errorexit.h"
#include "core/runvars.h"
#include "engine/series/fast_series.h"
#include "platform/stage_times.h"

namespace {

uint32_t* words_of(platform::Segment segment) {
    return static_cast<uint32_t*>(platform::current().segment_address(segment));
}

// The reading before a series that workers began early, while it is under way.
std::optional<uint32_t> series_begun_at;

}  // namespace

void RUVA() { fast_series(work_buffers.sum, work_buffers.scale); }

void CALCGOOGOLLEN() { GOOGOLLEN = googol_len(DIGITS); }

platform::Segment ALLOCMEM(uint16_t words) {
    // A paragraph is 16 bytes, or four 32-bit words, and the count is rounded up: 5 words give (5
    // + 3) / 4 = 2 paragraphs.
    const auto paragraphs = static_cast<uint16_t>(static_cast<uint16_t>(words + 3) / 4);
    platform::Segment segment;
    if (!platform::current().allocate_memory(paragraphs, segment)) {
        stop_series_early();  // no worker outlives the run
        ERROREXIT(NOMEMORY);
    }
    return segment;
}

std::array<platform::Segment, 4> ALLOCGOOGOL() {
    std::array<platform::Segment, 4> buffers{};
    for (platform::Segment& s : buffers) s = ALLOCMEM(GOOGOLLEN);
    return buffers;
}

void CLEARGOOGOL(const std::array<platform::Segment, 4>& buffers) {
    for (platform::Segment s : buffers) std::fill_n(words_of(s), GOOGOLLEN, 0u);
}

uint32_t GETCLKCOUNT() { return platform::current().read_tick_counter(); }

SumBuffer CALCPI() {
    CALCGOOGOLLEN();
    const auto buffers = ALLOCGOOGOL();
    CLEARGOOGOL(buffers);
    platform::stage_done("buffers");
    work_buffers = {words_of(buffers[0]), words_of(buffers[1]), words_of(buffers[2]),
                    words_of(buffers[3])};
    TICK = series_begun_at ? *series_begun_at : GETCLKCOUNT();
    series_begun_at.reset();
    RUVA();
    platform::stage_done("series");
    const uint32_t end = GETCLKCOUNT();
    platform::Platform& dos = platform::current();
    dos.free_memory(buffers[3]);
    dos.free_memory(buffers[2]);
    dos.free_memory(buffers[1]);
    // TICK held the first reading until here. The subtraction is unsigned, so the difference holds
    // even if the counter wrapped once in between.
    TICK = end - TICK;
    return {buffers[0], work_buffers.sum};
}

void begin_series_early(uint32_t tick) {
    if (begin_fast_series() > 0) series_begun_at = tick;
    platform::stage_done("series begun");
}

void stop_series_early() {
    discard_fast_series();
    // A reading left behind would make the next CALCPI count its ticks from a series that was
    // given up.
    series_begun_at.reset();
}
