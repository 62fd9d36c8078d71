// The pi series: Gauss's formula pi = 48 arctan(1/18) + 32 arctan(1/57) - 20 arctan(1/239) in
// fixed point with the scale S = 10^(DIGITS+1), each series summed two terms at a time.
#pragma once

#include "engine/googol.h"

// The four work GOOGOLs of one computation, GOOGOLLEN words each.
struct WorkBuffers {
    GOOGOL sum;
    GOOGOL term;
    GOOGOL power;
    GOOGOL scale;
};

// The buffers the series works on; set by the timed computation.
extern WorkBuffers work_buffers;

// The three series into work_buffers.sum and the scale into work_buffers.scale, from four
// cleared buffers; DIGITS >= 5. The fast engine leaves the very words that the step-by-step
// form of the reference library (INITGS, then ARCTAN for each series) leaves, which the tests
// show for every count they try and every number of threads.
void RUVA();
