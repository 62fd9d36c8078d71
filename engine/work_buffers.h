// The four work GOOGOLs of one computation, GOOGOLLEN words each.
#pragma once

#include "engine/googol.h"

struct WorkBuffers {
    GOOGOL sum;
    GOOGOL term;
    GOOGOL power;
    GOOGOL scale;
};

// The buffers the series works on; set by CALCPI (calcpi.h).
extern WorkBuffers work_buffers;
