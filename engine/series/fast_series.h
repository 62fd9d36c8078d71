// The pi series computed fast: the scale, then the three series by the kernel of the run, from
// the GOOGOLs of the old program to limbs and back; run at once, or begun ahead on the workers.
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

// The series at DIGITS begun ahead of its computation: its workers start on the scale and the
// first tasks while the calling thread does other work, and the fast_series that follows, at the
// same DIGITS, takes over what they have done, the calling thread taking the tasks left. Gives
// the workers started; with none the job still waits, all of it, for fast_series. No other job
// of threads may run in between.
unsigned begin_fast_series();
// A series begun ahead given up, if any: no task more is taken, those under way end, and nothing
// of it is kept. The threads are then all free again.
void discard_fast_series();
