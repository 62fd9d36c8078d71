/*
 * Cuts each series' steps into tasks, interleaves them by share done, and bounds how fast the
 * powers shrink.
 */
#include "engine/series/task_plan.h"

#include <algorithm>
#include <cassert>

#include "core/runvars.h"

uint32_t plan_series_tasks(const uint32_t (&steps)[SERIES], uint32_t per_task, SeriesTask* tasks) {
    uint32_t total[SERIES];
    uint32_t taken[SERIES] = {};
    int32_t last[SERIES];
    std::fill_n(last, SERIES, -1);
    // Rounded up: 10 steps at 4 a task make 3 tasks, the last of 2.
    for (int s = 0; s < SERIES; ++s) total[s] = (steps[s] + per_task - 1) / per_task;
    uint32_t count = 0;
    for (;;) {
        int next = -1;
        for (int s = 0; s < SERIES; ++s) {
            if (taken[s] == total[s]) continue;
            // Compares taken / total by cross products, in 64 bits so they cannot overflow; a tie
            // keeps the lower series.
            if (next < 0 || uint64_t{taken[s]} * total[next] < uint64_t{taken[next]} * total[s]) {
                next = s;
            }
        }
        if (next < 0) return count;
        const uint32_t first = taken[next] * per_task;
        assert(count < fast::MAX_TASKS);
        tasks[count] = {static_cast<uint8_t>(next), first, std::min(per_task, steps[next] - first),
                        last[next]};
        last[next] = static_cast<int32_t>(count++);
        ++taken[next];
    }
}

namespace fast {

// The 1e-3 keeps the base above the true logarithm despite rounding.
FallingBits power_bits(const Series& s, uint32_t pairs) {
    return {log2_of(s.c) + (DIGITS + 1.0) * LOG2_10 - 3 * log2_of(s.x) + 1e-3,
            4 * pairs * log2_of(s.x)};
}

}  // namespace fast
