// The fast engine's tuning: the thresholds and task shapes, each measured, none of which
// changes a digit.
//
// How many threads a computation can use to advantage, by its size. Starting a worker, waking it
// and waiting on the tasks of others cost some tens of microseconds a thread; below a share of
// about that much work a thread more makes a run slower, not faster. So the series takes a
// thread for every SERIES_DECIMALS_PER_THREAD decimals and the conversion, which has some
// twentieth of the series' work, one for every CONVERSION_DECIMALS_PER_THREAD, each no more
// than the run allows (RUVA_THREADS, or the processors and a CPU quota). Both figures come from
// whole runs on a 15-core machine at 1 to 15 threads from 1000 to 50000 decimals
// (bench/threads-by-size.md): one thread at 1000 decimals, four at 4000 and all 15 from 15000
// for the series, from 45000 for the conversion. The digits are the same whatever the count.
#pragma once

#include <algorithm>
#include <cstdint>

inline constexpr uint32_t SERIES_DECIMALS_PER_THREAD = 1000;
inline constexpr uint32_t CONVERSION_DECIMALS_PER_THREAD = 3000;

constexpr uint32_t threads_for(uint32_t decimals, uint32_t decimals_per_thread) {
    return std::max<uint32_t>(decimals / decimals_per_thread, 1);
}
