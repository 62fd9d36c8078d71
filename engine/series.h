// The pi series: Gauss's formula pi = 48 arctan(1/18) + 32 arctan(1/57) - 20 arctan(1/239) in
// fixed point with the scale S = 10^(DIGITS+1), each series summed two terms at a time.
#pragma once

#include <cstdint>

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

// The three series into work_buffers.sum, from four cleared buffers; DIGITS >= 5. Runs the fast
// series, which leaves the same sum and scale as plain_series.
void RUVA();

// The three series by the primitives, step by step: INITGS, then ARCTAN with (48, 18,
// ADDGOOGOL), (32, 57, ADDGOOGOL) and (20, 239, SUBGOOGOL), each from the used length G.
void plain_series();

// work_buffers.scale = 10^(DIGITS+1).
void INITGS();

// Folds c * arctan(1/x) into work_buffers.sum with ADDSUBPROC, starting from the used length n.
void ARCTAN(uint8_t c, uint8_t x, FoldOperation ADDSUBPROC, uint16_t n);

// work_buffers.power = work_buffers.scale * c * x over n words; gives the power's used length. When
// the product needs one word more than the buffer has, that word is held aside for the first
// division.
uint16_t INITFS(uint8_t c, uint8_t x, uint16_t n);
