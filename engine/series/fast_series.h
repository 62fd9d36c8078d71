// The pi series computed fast: the scale, then the three series by the kernel of the run, from
// the GOOGOLs of the old program to limbs and back.
#pragma once

#include "engine/googol.h"
#include "engine/threads/team.h"

// The three series into sum and the scale 10^(DIGITS+1) into scale, two cleared GOOGOLs,
// GOOGOLLEN <= MOST_GOOGOLLEN and DIGITS >= 5: the very words that INITGS and the three ARCTANs
// leave in the sum and scale buffers, for every number of threads. The kernel is the one of
// series_kernel() (kernel_choice.h).
void fast_series(GOOGOL sum, GOOGOL scale);
// The same by the scalar sweeps in the wavefront given: the same words, for every wavefront.
void fast_series(GOOGOL sum, GOOGOL scale, team::Wavefront wavefront);
