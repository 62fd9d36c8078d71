#include "engine/series/double_series.h"

#ifdef RUVA_DOUBLE_PASSES

#include <cassert>
#include <cstring>

#include "core/runvars.h"
#include "engine/googol_limbs.h"
#include "engine/limbs/arrays.h"
#include "engine/limbs/division_step.h"
#include "engine/series/task_plan.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"
#include "engine/working_memory.h"

// How the passes are shared out, the same for every width: the passes of a series follow one
// another down the power as the scalar sweeps do. A task is a few successive passes, each a
// batch or more behind the one before, so that the power and the sum go through the cache once
// for all of them; it runs a block of steps at a time and publishes after each block how far
// its last pass's output is final; the next task of the series, on another thread, follows it.
//
// A thread's sum is kept in digits whose words may run past 48 bits, or below zero for the
// series that subtracts; after the width's carry_every passes the thread carries its digits
// (arithmetic shifts of the signed words) and the words start again below 2^48. The sum is kept
// modulo 2^(48 digits), as the limb sums are modulo 2^(64 limbs); the digits reach past the
// limbs of the sum, so the limbs the end takes from them are exact. Every thread's digits are
// carried, changed to limbs and added up at the end: the same exact sum whatever the threads and
// the order.

namespace fast::doubles {

Job job;

namespace {

struct Memory {
    alignas(64) double power[SERIES][MAX_DIGITS];
    alignas(64) int64_t own_sum[SUM_HEADER + MAX_DIGITS];
    alignas(64) uint64_t limbs[PADDED_LIMBS];
};
Memory memory;

const Width* width = nullptr;

void clear_sum(void*, void* words) {
    std::memset(words, 0, (SUM_HEADER + job.sum_digits) * sizeof(int64_t));
}

void run_task(void*, uint32_t index, void* words) {
    auto* header = static_cast<int64_t*>(words);
    int64_t* sum = header + SUM_HEADER;
    const uint32_t passes = job.tasks[index].count;
    if (static_cast<uint64_t>(header[0]) + passes > width->carry_every) {
        carry_double_digits(sum, job.sum_digits);
        header[0] = 0;
    }
    header[0] += passes;
    width->run_task(index, sum);
}

// A thread's sum into working_memory.sum, modulo 2^(64 limbs of the sum).
void add_sum(void*, void* words) {
    int64_t* digits = static_cast<int64_t*>(words) + SUM_HEADER;
    carry_double_digits(digits, job.sum_digits);
    const size_t top = job.limbs + LIMB_PAD;
    double_digits_to_limbs(memory.limbs, top, digits, job.sum_digits);
    add_n(working_memory.sum, working_memory.sum, memory.limbs, top);  // the carry out dropped
}

}  // namespace

double* power_of(int s) { return memory.power[s]; }

// In limbs, where the processor's own multiplier and divider serve: the scale times c x, which
// may need a limb more, divided by x^4; then in digits.
void set_up(double* power, const Series& s) {
    uint64_t* limbs = working_memory.power[&s - THE_SERIES];
    const size_t n = job.limbs;
    limbs[n] = mul_1(limbs, working_memory.scale, n, uint64_t{s.c} * s.x);
    divide_1(limbs, limbs, n + 1, uint64_t{s.x} * s.x * s.x * s.x);
    assert(limbs[n] == 0);
    // The digits that the passes read and write: the power's and DIGIT_PAD above them.
    std::memset(power, 0, (job.digits + DIGIT_PAD) * sizeof(double));
    limbs_to_double_digits(power, limbs, n);
}

team::Job double_series(size_t limbs, const Width& w) {
    assert(w.pairs <= MOST_PAIRS);
    width = &w;
    job.limbs = limbs;
    job.digits = double_digits_for(limbs);
    job.sum_digits = job.digits + DIGIT_PAD;
    uint32_t passes[SERIES];
    for (int s = 0; s < SERIES; ++s) passes[s] = power_bits(THE_SERIES[s], w.pairs).steps();
    const uint32_t tasks = plan_series_tasks(passes, DOUBLE_PASSES_PER_TASK, job.tasks);
    for (uint32_t i = 0; i < tasks; ++i) team::reset(working_memory.progress[i]);
    std::memset(working_memory.sum, 0, (limbs + LIMB_PAD) * sizeof(uint64_t));
    // The calling thread's sum is in digits too: end adds it as it adds the workers'.
    return {tasks,
            nullptr,
            clear_sum,
            run_task,
            add_sum,
            (SUM_HEADER + job.sum_digits) * sizeof(int64_t),
            memory.own_sum,
            threads_for(DIGITS, SERIES_DECIMALS_PER_THREAD),
            true};
}

}  // namespace fast::doubles
#endif
