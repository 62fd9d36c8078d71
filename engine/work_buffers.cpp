/*
 * Defines the one program-wide set of work buffers, zero-initialised as static storage.
 */
#include "engine/work_buffers.h"

WorkBuffers work_buffers;
