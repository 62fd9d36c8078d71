// One complete, timed computation of pi at the size in DIGITS, and its four work buffers.
#pragma once

#include <array>
#include <cstdint>

#include "core/message.h"
#include "engine/googol.h"
#include "engine/work_buffers.h"
#include "platform/platform.h"

inline constexpr auto NOMEMORY = dos_message<"Erreur d'allocation de Mémoire.">();

// The sum buffer, handed to the caller of CALCPI, which owns it.
struct SumBuffer {
    platform::Segment segment;
    uint32_t* words;
};

// Sizes, obtains and clears the work buffers, runs the series between two tick readings, frees
// the scale, power and term buffers, and leaves the elapsed ticks in TICK. Where the series was
// begun early, its first reading is the one taken before it began.
SumBuffer CALCPI();

// The series of the coming computation, at DIGITS, begun on the workers while the calling thread
// does other work before CALCPI (the speed count); `tick` is a reading of the tick counter taken
// just before, the one from which CALCPI then counts the series' ticks, so that they hold the
// whole series. Where no worker can be had, only the plan of the series is made ahead, and CALCPI
// reads the counter itself, as it would have. DIGITS stays as it is until CALCPI takes the series
// over or stop_series_early gives it up: the workers read it.
void begin_series_early(uint32_t tick);
// A series begun early stopped and given up, so that the processors are free for another
// computation (a trial of the estimate): nothing of it is kept.
void stop_series_early();

// The three series into work_buffers.sum and the scale into work_buffers.scale, from four
// cleared buffers; DIGITS >= 5. By the fast engine (fast_series), which leaves the very words
// that the step-by-step form of the reference library (INITGS, then ARCTAN for each series)
// leaves, which the tests show for every count they try and every number of threads.
void RUVA();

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
