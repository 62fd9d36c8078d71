// The series on the vector units: AVX-512 with its 52-bit multiply-adds (IFMA), eight pairs of a
// series to a vector, for processors that have them. Built on x86-64 only; elsewhere, and in
// builds of the portable kernels, RUVA_VECTOR_SERIES stays undefined and nothing of it exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/limbs/lanes.h"
#include "engine/threads/team.h"

#if defined(__x86_64__) && !defined(RUVA_PORTABLE_KERNELS)
#define RUVA_VECTOR_SERIES 1
#endif

#ifdef RUVA_VECTOR_SERIES
namespace fast {

inline constexpr int LANES = 8;  // 64-bit lanes of a vector

// Whether this processor has the instructions of the vector kernel.
bool vector_units_present();

// Eight lane steps at once, lane i as lane_step(rn[i], u[i], d[i]) makes it; q[i] gets the
// quotient digit. Only where vector_units_present().
void vector_lane_steps(uint64_t* rn, const uint64_t* u, const LaneDivisor* d, uint64_t* q);

// The job of the three series, from the scale in working_memory.scale (limbs limbs), into
// working_memory.sum: the same limbs as the scalar sweeps leave there, for every number of
// threads. Its tasks read the scale from the first on. Only where vector_units_present().
team::Job vector_series(size_t limbs);

}  // namespace fast
#endif
