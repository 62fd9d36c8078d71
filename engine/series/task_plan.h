// The plan of the series' tasks: how many sweeps (or passes) each series takes at DIGITS, and
// the order in which their tasks are taken.
#pragma once

#include <cstdint>

#include "engine/series.h"
#include "engine/sizes.h"

// A task of the fast engine: `count` sweeps of one series (passes, for the vector kernel) from
// `first` on, which run behind those of `before`, the task of the same series before it (-1:
// none).
struct SeriesTask {
    uint8_t series;
    uint32_t first;
    uint32_t count;
    int32_t before;
};

// The tasks of the three series, `steps[s]` sweeps of series s and at most per_task to a task,
// in the order they are taken: next, always the series that has had the smallest share of its
// tasks so far, so that the three advance together. Gives their number; tasks has room for
// MAX_TASKS (sizes.h).
uint32_t plan_series_tasks(const uint32_t (&steps)[SERIES], uint32_t per_task, SeriesTask* tasks);

namespace fast {

// The powers of a series taken `pairs` pairs a step: P_(pairs w) = floor(c S / x^(4 pairs w + 3))
// has at most floor(log2(c S / x^3) - 4 pairs w log2 x) + 1 bits, and none once that logarithm is
// negative.
FallingBits power_bits(const Series& s, uint32_t pairs);

}  // namespace fast
