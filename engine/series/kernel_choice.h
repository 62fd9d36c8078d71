// The choice of the series' kernel: the vector one or the scalar sweeps, by the build, the
// processor, the user's wish and the size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fast {

// The kernel the program chooses by itself: the vector one from VECTOR_KERNEL_FROM decimals on,
// where the processor has it. Below, its fixed cost (some 0.03 ms, even at 8 decimals) is more
// than it saves. Measured at the program's own threads, paired, twice: the vector kernel's
// series took 1.37 to 1.38 times the scalar one's at 1000 decimals, 1.12 at 1500, 1.03 to 1.05
// at 2000, 0.95 to 0.98 at 2500 and 0.86 at 4000 (bench/threads-by-size.md has the table); on
// one thread it is the faster from 2000 on (0.91 there).
inline constexpr uint32_t VECTOR_KERNEL_FROM = 2500;

// A kernel of the series: the three series, from the scale in working_memory.scale (limbs
// limbs), into working_memory.sum.
using SeriesKernel = void (*)(size_t limbs);

// The kernel of a run at DIGITS: the vector one where this build has it, the processor runs it
// (tested once) and the user asked for it, or left the choice to the program at a size where
// it is the faster; the scalar sweeps in series_wavefront(DIGITS) everywhere else.
SeriesKernel series_kernel();

// Whether series_kernel() is the vector one, as the processor, run_options.kernel and DIGITS
// have it now.
bool series_on_vector_units();
// Whether this build and this processor have the vector kernel at all.
bool vector_kernel_present();

}  // namespace fast
