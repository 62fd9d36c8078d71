/*
 * Holds the shared buffers and has the fast engine fill sum and scale.
 */
#include "engine/series.h"

#include "engine/fast_series.h"

WorkBuffers work_buffers;

void RUVA() { fast_series(work_buffers.sum, work_buffers.scale); }
