// The choice of the series' kernel: the vector one or the scalar sweeps, by the build, the
// processor, the user's wish and the size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/threads/team.h"
#include "engine/tuning.h"

namespace fast {

// A kernel of the series: the job of the three series, from the scale in working_memory.scale
// (limbs limbs), into working_memory.sum, which the caller runs (team.h).
using SeriesKernel = team::Job (*)(size_t limbs);

// The kernel of a run at DIGITS: the vector one where this build has it, the processor runs it
// (tested once) and the user asked for it, or left the choice to the program from
// VECTOR_KERNEL_FROM decimals on (the engine's tuning); the scalar sweeps in
// series_wavefront(DIGITS) everywhere else.
SeriesKernel series_kernel();

// Whether series_kernel() is the vector one, as the processor, run_options.kernel and DIGITS
// have it now.
bool series_on_vector_units();
// Whether this build and this processor have the vector kernel at all.
bool vector_kernel_present();

}  // namespace fast
