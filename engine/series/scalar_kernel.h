// The scalar kernel of the series: the same terms and the same sum as ARCTAN's pair loop, with
// 64-bit limbs, eight pairs of a series in one sweep down the power, and the sweeps of the three
// series shared out among the threads of the computation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/limbs/division_step.h"
#include "engine/sizes.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"

namespace fast {

// How the sweeps are shared out among the threads: the sweeps of a task (at most
// MAX_SWEEPS_PER_TASK, sizes.h) and the limbs its first sweep takes between publications, from
// the engine's tuning. Any values give the same sum.
inline constexpr team::Wavefront SERIES_WAVEFRONT{SERIES_SWEEPS_PER_TASK, SERIES_BLOCK_LIMBS};
static_assert(
    team::admits(SERIES_WAVEFRONT, MAX_SWEEPS_PER_TASK),
    "SERIES_WAVEFRONT runs 1 to MAX_SWEEPS_PER_TASK sweeps a task, in blocks of a limb or more");
// From LARGE_TASKS_FROM decimals on.
inline constexpr team::Wavefront LARGE_SERIES_WAVEFRONT{LARGE_SERIES_SWEEPS_PER_TASK,
                                                        SERIES_BLOCK_LIMBS};
static_assert(team::admits(LARGE_SERIES_WAVEFRONT, MAX_SWEEPS_PER_TASK),
              "LARGE_SERIES_WAVEFRONT runs 1 to MAX_SWEEPS_PER_TASK sweeps a task, in blocks of a "
              "limb or more");

// The wavefront of the scalar sweeps at a size.
constexpr team::Wavefront series_wavefront(uint32_t decimals) {
    return decimals >= LARGE_TASKS_FROM ? LARGE_SERIES_WAVEFRONT : SERIES_WAVEFRONT;
}

// The divisors of the pairs k + j (j < PAIRS_PER_STAGE) of a series taken from the power P_k in
// one pass: term[j] is x^(4j) d_(k+j), power is x^(4 PAIRS_PER_STAGE); d_(k+j) = (4(k+j)+1)
// (4(k+j)+3) and m_(k+j) = (4(k+j)+3) x^2 - (4(k+j)+1).
struct StageDivisors {
    Reciprocal power;
    Reciprocal term[PAIRS_PER_STAGE];
    uint64_t x4j[PAIRS_PER_STAGE];  // x^(4j)
    uint64_t d[PAIRS_PER_STAGE];
    uint32_t m[PAIRS_PER_STAGE];
};

// The divisors of a sweep: stage s has the pairs k + 2s and k + 2s + 1, taken from P_(k+2s).
// x is 18, 57 or 239 and k + SWEEP_PAIRS - 1 at most 31440, where every divisor fits a limb and
// m a word.
struct SweepDivisors {
    StageDivisors stage[STAGES];
};
SweepDivisors sweep_divisors(uint32_t k, uint32_t x);

// One sweep down the power P = P_k (n >= 1 limbs; limbs n to n + STAGES - 2 may be written, with
// 0): adds to sum
// (or, with subtract, takes away from it) the terms floor(P_(k+j) m_(k+j) / d_(k+j)) of
// P_(k+j) = floor(P / x^(4j)), j = 0 to SWEEP_PAIRS - 1, and leaves P_(k+SWEEP_PAIRS) in power.
// Carries and borrows go up the sum until absorbed; one out of limb sum_limbs - 1 is dropped,
// so the sum is kept modulo 2^(64 sum_limbs). The caller keeps n + STAGES <= sum_limbs.
void sweep_pairs(uint64_t* sum, size_t sum_limbs, uint64_t* power, size_t n,
                 const SweepDivisors& divisors, bool subtract);

// The job of the three series, from the scale in working_memory.scale (limbs limbs), into
// working_memory.sum by the sweeps in the wavefront given: the same limbs for every wavefront
// and every number of threads. Its tasks read the scale from the first on.
team::Job scalar_series(size_t limbs, team::Wavefront wavefront);

}  // namespace fast
