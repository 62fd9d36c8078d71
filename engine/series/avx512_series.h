// The double-precision pass of the series on AVX-512: eight pairs to a vector, six vectors a
// pass. Built on x86-64 (RUVA_DOUBLE_PASSES, double_series.h); runs only where
// kernel_choice.h finds AVX-512 F and DQ and the system saving their registers.
#pragma once

#include <cstddef>

#include "engine/limbs/double_digits.h"
#include "engine/series/double_series.h"
#include "engine/threads/team.h"

#ifdef RUVA_DOUBLE_PASSES
namespace fast {

// The job of the three series from the scale into working_memory.sum, as
// doubles::double_series gives it.
team::Job avx512_series(size_t limbs);

// double_step in each of eight lanes at once, lane i with r[i], u[i], d[i] and to_floor[i]; q[i]
// gets the quotient. For the tests.
void avx512_lane_steps(double* r, const double* u, const DoubleDivisor* d, const bool* to_floor,
                       double* q);

}  // namespace fast
#endif
