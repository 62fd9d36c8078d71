// The pi series: Gauss's formula pi = 48 arctan(1/18) + 32 arctan(1/57) - 20 arctan(1/239) in
// fixed point with the scale S = 10^(DIGITS+1), each series summed two terms at a time.
#pragma once

#include <cstdint>

// The three series of the formula: c arctan(1/x), added or taken away.
struct Series {
    uint32_t c;
    uint32_t x;
    bool subtract;
};
inline constexpr Series THE_SERIES[] = {{48, 18, false}, {32, 57, false}, {20, 239, true}};
inline constexpr int SERIES = sizeof THE_SERIES / sizeof THE_SERIES[0];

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
// MAX_TASKS (sizes.h). Defined in fast_series.cpp.
uint32_t plan_series_tasks(const uint32_t (&steps)[SERIES], uint32_t per_task, SeriesTask* tasks);

// The three series into work_buffers.sum and the scale into work_buffers.scale (calcpi.h), from
// four cleared buffers; DIGITS >= 5. Defined by the fast engine (fast_series.cpp), which leaves the
// very words that the step-by-step form of the reference library (INITGS, then ARCTAN for each
// series) leaves, which the tests show for every count they try and every number of threads.
void RUVA();
