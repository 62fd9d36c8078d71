// One complete, timed computation of pi at the size in DIGITS, and its four work buffers.
#pragma once

#include <array>
#include <cstdint>

#include "core/message.h"
#include "engine/googol.h"
#include "platform/platform.h"

inline constexpr auto NOMEMORY = dos_message<"Erreur d'allocation de Mémoire.">();

// The four work GOOGOLs of one computation, GOOGOLLEN words each.
struct WorkBuffers {
    GOOGOL sum;
    GOOGOL term;
    GOOGOL power;
    GOOGOL scale;
};

// The buffers the series works on; set by CALCPI.
extern WorkBuffers work_buffers;

// The sum buffer, handed to the caller of CALCPI, which owns it.
struct SumBuffer {
    platform::Segment segment;
    uint32_t* words;
};

// Sizes, obtains and clears the work buffers, runs the series between two tick readings, frees
// the scale, power and term buffers, and leaves the elapsed ticks in TICK.
SumBuffer CALCPI();

// GOOGOLLEN = ceil((DIGITS + 4) * 33219281 / 320000000).
void CALCGOOGOLLEN();

// A block of w words from the system; ends the program with NOMEMORY when refused.
platform::Segment ALLOCMEM(uint16_t words);

// Four blocks of GOOGOLLEN words: sum, term, power and scale buffer, in that order.
std::array<platform::Segment, 4> ALLOCGOOGOL();

// Sets GOOGOLLEN words of each buffer to zero.
void CLEARGOOGOL(const std::array<platform::Segment, 4>& buffers);

// The current tick count.
uint32_t GETCLKCOUNT();
