// The radix conversion computed fast: the same chunks as dividing by 10^9 word by word, from
// 64-bit limbs divided by 10^27 several times in one sweep, the sweeps shared out among the
// threads of the computation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/googol.h"
#include "engine/limbs/division_step.h"
#include "engine/sizes.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"

namespace fast {

// How the sweeps are shared out among the threads, as in the series (scalar_kernel.h).
inline constexpr team::Wavefront CHOP_WAVEFRONT{CHOP_SWEEPS_PER_TASK, CHOP_BLOCK_LIMBS};
static_assert(
    team::admits(CHOP_WAVEFRONT, MAX_CHOP_SWEEPS_PER_TASK),
    "CHOP_WAVEFRONT runs 1 to MAX_CHOP_SWEEPS_PER_TASK sweeps a task, in blocks of a limb or more");

}  // namespace fast

// CHOPGOOGOL's work: value (GOOGOLLEN <= MOST_GOOGOLLEN words, used length n, at most two zero
// words on top) divided down to zero, its base-10^9 digits stored as chunks from index count - 1
// downward; gives the index of the top chunk. Same chunks, same top index and the same words
// left in value (zeros over the used length) as the division loop, for every number of threads
// and every wavefront.
uint16_t fast_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks,
                   team::Wavefront wavefront = fast::CHOP_WAVEFRONT);

namespace fast {

// value (n >= 1 limbs, least significant first; limbs n to n + CHOP_STAGES - 2 may be written,
// with zeros) becomes floor(value / 10^(27 CHOP_STAGES)); remainders[j] is the j-th digit of
// value in base 10^27, counted from the least significant.
void chop_sweep(uint64_t* value, size_t n, u128* remainders);

// The base-10^9 digits of a remainder r < 10^CHOP_STAGE_DIGITS into chunks[0] to
// chunks[CHUNKS_PER_DIVISION - 1], least significant first.
void chunks_of(u128 r, uint32_t* chunks);

}  // namespace fast
