// The pi series step by step, by the GOOGOL primitives: the straightforward form that the fast
// engine must match word for word. Speed is not its concern.
#pragma once

#include <cstdint>

#include "engine/reference/googol.h"
#include "engine/work_buffers.h"

// The three series by the primitives: INITGS, then ARCTAN with (48, 18, ADDGOOGOL), (32, 57,
// ADDGOOGOL) and (20, 239, SUBGOOGOL), each from the used length G.
void plain_series();

// work_buffers.scale = 10^(DIGITS+1).
void INITGS();

// Folds c * arctan(1/x) into work_buffers.sum with ADDSUBPROC, starting from the used length n.
void ARCTAN(uint8_t c, uint8_t x, FoldOperation ADDSUBPROC, uint16_t n);

// work_buffers.power = work_buffers.scale * c * x over n words; gives the power's used length. When
// the product needs one word more than the buffer has, that word is held aside for the first
// division.
uint16_t INITFS(uint8_t c, uint8_t x, uint16_t n);
