#include "engine/conversion/division_sweeps.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "core/runvars.h"
#include "engine/conversion/ends.h"
#include "engine/googol_limbs.h"
#include "engine/limbs/powers.h"
#include "engine/sizes.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"
#include "engine/working_memory.h"

// 10^27 = 2^26 * (2 * 5^27) and 2^63 <= 2 * 5^27 < 2^64, so a division by 10^27 is a shift by
// 26 bits and one division by a limb whose top bit is set: with V = 2^26 V1 + r1 (r1 < 2^26)
// and V1 = 2 * 5^27 Q + r2 (r2 < 2 * 5^27), V = 10^27 Q + (2^26 r2 + r1) and 2^26 r2 + r1 <
// 10^27. The shifted limbs are formed as the division goes down (limb p of V1 takes limbs p and
// p + 1 of V), so every pass gives three chunks of nine decimals for one division step per limb. A
// sweep runs CHOP_STAGES such divisions, stage j taking the quotient of stage j - 1 one limb behind
// it, the last one writing in place.
//
// Sweep w + 1 takes the quotient that sweep w leaves, top limb first, as soon as sweep w has
// written it: the sweeps run down the value one behind the other, a few of them to a task, in
// the wavefront that the series' sweeps run in too (team.h). Each sweep gives the chunks
// CHUNKS_PER_SWEEP w and the CHUNKS_PER_SWEEP - 1 above it, from the bottom; they are placed
// once the last sweep is through, when the top one is known.

namespace fast {

namespace {

constexpr unsigned SHIFT = CHOP_STAGE_DIGITS - 1;
constexpr uint64_t TWICE_FIVE_27 = 2 * power_of(5, CHOP_STAGE_DIGITS);
static_assert(TWICE_FIVE_27 >> 63 == 1,
              "10^CHOP_STAGE_DIGITS is 2^SHIFT times a limb with its top bit set");
constexpr uint64_t LOW_BITS = (uint64_t{1} << SHIFT) - 1;

// Every stage divides by the reciprocal: a step of a four-stage sweep takes about as long as
// one division on the divider, so a divider chain would hold the sweep back.
constexpr bool STAGES_ON_DIVIDER = false;

constexpr Reciprocal DIVISOR = make_reciprocal(TWICE_FIVE_27);

// A sweep under way. Step i takes limb i of the value into stage 0, and limb i + j of each
// stage j's input into stage j; the last stage writes its quotient limb i + CHOP_STAGES - 1 in
// place. next is the step to come, from n - 1 down to 1 - CHOP_STAGES, where the stages above
// have no more limbs to take.
struct ChopSweep {
    explicit ChopSweep(size_t n) : next(static_cast<ptrdiff_t>(n) - 1) {}

    // The wavefront's view (team.h): the limb of the value it reads next, how far the quotient
    // it leaves is final, and whether it is through.
    uint32_t needs() const { return static_cast<uint32_t>(std::max<ptrdiff_t>(next, 0)); }
    uint32_t ready() const { return static_cast<uint32_t>(next + CHOP_STAGES); }
    bool finished() const { return next < 1 - CHOP_STAGES; }

    uint64_t r[CHOP_STAGES] = {};      // each stage's remainder, as its way of dividing keeps it
    uint64_t above[CHOP_STAGES] = {};  // the limb of stage j's input above the one it takes next
    uint64_t in[CHOP_STAGES] = {};     // in[j]: the next limb of stage j's input, j >= 1
    ptrdiff_t next;
};

// Stage j of step i of a sweep: takes limb i + j of its input, shifted, into its division.
inline void stage_step(ChopSweep& s, uint64_t* value, int j, ptrdiff_t i) {
    const uint64_t w = j == 0 ? value[i] : s.in[j];
    const uint64_t u = (w >> SHIFT) | (s.above[j] << (64 - SHIFT));
    s.above[j] = w;
    const uint64_t q = division_step<STAGES_ON_DIVIDER>(s.r[j], u, DIVISOR);
    if (j == CHOP_STAGES - 1) {
        value[i + j] = q;
    } else {
        s.in[j + 1] = q;
    }
}

// Takes the sweep through its steps, reading no limb of the value below `input`, the lowest that
// is final, nor below `stop`; step i reads limb i, the steps below 0 none, and they are taken
// once both are 0. Gives whether it did anything.
bool advance(ChopSweep& live, uint64_t* value, uint32_t input, uint32_t stop) {
    ChopSweep s = live;
    const auto lowest = static_cast<ptrdiff_t>(std::max(input, stop));
    const ptrdiff_t last = lowest > 0 ? lowest : 1 - CHOP_STAGES;
    const bool steps = s.next >= last;
    // Every stage has a limb to take down to step 0, and only the stages above below it.
    for (; s.next >= std::max<ptrdiff_t>(last, 0); --s.next) {
#pragma GCC unroll 8
        for (int j = CHOP_STAGES; j-- > 0;) stage_step(s, value, j, s.next);
    }
    for (; s.next >= last; --s.next) {
        for (int j = CHOP_STAGES; j-- > static_cast<int>(-s.next);) stage_step(s, value, j, s.next);
    }
    live = s;
    return steps;
}

void remainders_of(const ChopSweep& s, u128* remainders) {
    for (int j = 0; j < CHOP_STAGES; ++j) {
        remainders[j] = (u128{chain_remainder<STAGES_ON_DIVIDER>(s.r[j], DIVISOR)} << SHIFT) |
                        (s.above[j] & LOW_BITS);
    }
}

// The chunks of each base-10^27 digit, least significant first.
void store_chunks(const ChopSweep& s, uint32_t* chunks) {
    u128 remainders[CHOP_STAGES];
    remainders_of(s, remainders);
    for (const u128 r : remainders) {
        chunks_of(r, chunks);
        chunks += CHUNKS_PER_DIVISION;
    }
}

// Sizes of the quotients from the logarithms: a value below 2^bits divided w times by 10^D, D
// the decimals of a sweep, is below 2^(bits - D w log2 10).
FallingBits quotient_bits(size_t bits) {
    return {bits + 1e-3, CHOP_STAGE_DIGITS * CHOP_STAGES * LOG2_10};
}

static_assert(sizeof WorkingMemory::progress / sizeof(team::Progress) >= MOST_CHOP_SWEEPS &&
                  sizeof WorkingMemory::chunks / sizeof(uint32_t) >=
                      CHUNKS_PER_SWEEP * MOST_CHOP_SWEEPS,
              "a progress for every sweep of the largest count, and room for its chunks");

struct ChopJob {
    size_t bits;
    uint32_t sweeps;
    team::Wavefront wavefront;
};

ChopJob chop_job;

void run_task(void*, uint32_t index, void*) {
    const FallingBits sizes = quotient_bits(chop_job.bits);
    const uint32_t per_task = chop_job.wavefront.sweeps_per_task;
    const uint32_t first_sweep = index * per_task;
    const uint32_t count = std::min(per_task, chop_job.sweeps - first_sweep);
    alignas(64) unsigned char room[MAX_CHOP_SWEEPS_PER_TASK * sizeof(ChopSweep)];
    auto* sweeps = reinterpret_cast<ChopSweep*>(room);
    for (uint32_t i = 0; i < count; ++i)
        new (&sweeps[i]) ChopSweep(sizes.words_at(first_sweep + i, 64));
    uint64_t* value = working_memory.value;
    team::Progress* before = index == 0 ? nullptr : &working_memory.progress[index - 1];
    team::follow(sweeps, count, before, working_memory.progress[index],
                 chop_job.wavefront.block_limbs,
                 [value](ChopSweep& s, uint32_t input, uint32_t stop) {
                     return advance(s, value, input, stop);
                 });
    for (uint32_t i = 0; i < count; ++i) {
        store_chunks(sweeps[i], working_memory.chunks + CHUNKS_PER_SWEEP * (first_sweep + i));
    }
}

}  // namespace

// The lowest chunk by a division of the 128-bit remainder, the others from the limb that is
// left, below 10^18.
void chunks_of(u128 r, uint32_t* chunks) {
    auto high = static_cast<uint64_t>(r / CHUNK);
    chunks[0] = static_cast<uint32_t>(r % CHUNK);
    for (int c = 1; c < CHUNKS_PER_DIVISION; ++c) {
        chunks[c] = static_cast<uint32_t>(high % CHUNK);
        high /= CHUNK;
    }
}

void chop_sweep(uint64_t* value, size_t n, u128* remainders) {
    assert(n >= 1);
    ChopSweep s(n);
    advance(s, value, 0, 0);
    remainders_of(s, remainders);
}

}  // namespace fast

uint16_t fast_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks,
                   team::Wavefront wavefront) {
    using namespace fast;
    assert(team::admits(wavefront, MAX_CHOP_SWEEPS_PER_TASK));
    assert(wavefront.block_limbs >= 1);
    const uint64_t* limbs = working_memory.value;
    const size_t used = trimmed(limbs, take_value(n, value));
    const size_t bits =
        used == 0 ? 0 : 64 * used - static_cast<size_t>(__builtin_clzll(limbs[used - 1]));
    chop_job = {bits, quotient_bits(bits).steps(), wavefront};
    const uint32_t per_task = wavefront.sweeps_per_task;
    const uint32_t tasks = (chop_job.sweeps + per_task - 1) / per_task;
    assert(chop_job.sweeps <= MOST_CHOP_SWEEPS && tasks <= MAX_TASKS);
    for (uint32_t i = 0; i < tasks; ++i) team::reset(working_memory.progress[i]);
    team::run({tasks, nullptr, nullptr, run_task, nullptr, 0, nullptr,
               threads_for(CHUNK_DIGITS * count, CONVERSION_DECIMALS_PER_THREAD)});
    return place_chunks(working_memory.chunks, size_t{CHUNKS_PER_SWEEP} * chop_job.sweeps, count,
                        chunks);
}
