// The series by the double-precision passes, in 48-bit digits held in doubles (double_digits.h):
// the parts that every vector width shares, compiled for any x86-64. Each width, in its own
// translation unit built for its instructions (avx512_series.cpp, avx2_series.cpp), gives the
// passes themselves (double_pass.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/googol_limbs.h"
#include "engine/limbs/double_digits.h"
#include "engine/series.h"
#include "engine/series/task_plan.h"
#include "engine/sizes.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"

// The passes are built for x86-64, where their vector units may be; the portable kernels' build
// leaves them out, as it does elsewhere.
#if defined(__x86_64__) && !defined(RUVA_PORTABLE_KERNELS)
#define RUVA_DOUBLE_PASSES 1
inline constexpr bool DOUBLE_PASSES_BUILT = true;
#else
inline constexpr bool DOUBLE_PASSES_BUILT = false;
#endif

#ifdef RUVA_DOUBLE_PASSES
namespace fast::doubles {

// The most pairs a pass of any width takes, and the most lanes of its vectors.
inline constexpr uint32_t MOST_PAIRS = 64;
inline constexpr uint32_t MOST_LANES = 8;
// Digits above a power that a pass reads or writes: its top rounded up to a batch, the steps of
// the lanes above the top, a batch of columns and the high column above it.
inline constexpr size_t DIGIT_PAD = MOST_PAIRS + 2 * MOST_LANES;
static_assert(DOUBLE_DIGIT_BITS * DIGIT_PAD >= 64 * LIMB_PAD,
              "the digits of a sum reach past its limbs");
inline constexpr size_t MAX_DIGITS = double_digits_for(MAX_LIMBS) + DIGIT_PAD;
// A thread's sum: the passes since its digits were last carried, then the digits.
inline constexpr size_t SUM_HEADER = 8;  // words, so that the digits keep the memory's alignment

// The run of the passes: the tasks and the sizes of this computation.
struct Job {
    SeriesTask tasks[MAX_TASKS];
    size_t limbs;
    size_t digits;      // of the scale and the powers
    size_t sum_digits;  // of every thread's sum
};
extern Job job;

// The digits of the power of series s, with DIGIT_PAD above the job's digits.
double* power_of(int s);

// P_0 = floor(S c / x^3) of a series as digits, from the scale in working_memory.scale, with
// zeros above it up to DIGIT_PAD.
void set_up(double* power, const Series& s);

// What a vector width gives: the pairs of its passes, and how it runs the passes of a task into
// a thread's sum (its digits, each below 2^48 when the task starts and far from the limits of
// the word when it ends: carried at most every carry_every passes).
struct Width {
    uint32_t pairs;
    uint64_t carry_every;
    void (*run_task)(uint32_t index, int64_t* sum);
};

// The passes a thread may add into its digits between two carries, where each adds less than
// `bound` in size to a digit; digits start below 2^48, and a signed word holds 2^63 - 1.
constexpr uint64_t carry_every(uint64_t bound) { return (INT64_MAX - DOUBLE_DIGIT_BASE) / bound; }

// The job of the three series, from the scale in working_memory.scale (limbs limbs), into
// working_memory.sum, by the passes of `width`: the same limbs as the scalar sweeps leave there,
// for every number of threads. Its tasks read the scale from the first on.
team::Job double_series(size_t limbs, const Width& width);

}  // namespace fast::doubles
#endif
