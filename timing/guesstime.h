// The run-time estimate: two trial computations, extrapolated by the square of the size.
#pragma once

#include <cstdint>

#include "core/message.h"

inline constexpr auto ESTIMATEPROMPT = dos_message<"Calcul du temps estimé...">();
// Blanks out the estimate prompt when no estimate can be made, leaving the cursor at the start
// of the clean line.
inline constexpr auto ESTIMATECLEAR = dos_message<"\r                         \r">();

// Work begun beside a speed count once the count has its first reading, which it is given: the
// run's series, on the workers (calcpi.h).
using BesideCount = void (*)(uint32_t first_reading);

// Passes of the fixed speed loop completed within one timer tick; or `enough`, when that many
// passes are through before the tick is over. `beside`, where given, is begun right after the
// first reading.
uint32_t TICKCOUNT(uint32_t enough = UINT32_MAX, BesideCount beside = nullptr);

// The size N of a trial, from a fresh speed count: count * 300 / 1090 for the first trial,
// count * 250 / 1090 for the second. A trial runs with N - 4 decimals. The first trial's size
// matters only as far as whether DIGITS reaches it, so its count stops as soon as the size is
// certain to pass DIGITS: the size it then gives passes DIGITS as the whole tick's would.
uint32_t TESTDIGITS(bool first, BesideCount beside = nullptr);

// value * factor modulo 2^64.
uint64_t MULT64BIT(uint64_t value, uint32_t factor);

// The run's own computation begun beside the first speed count, and stopped before the first
// trial computation, so that the trials are timed alone: none, for an estimate by itself.
struct RunBeside {
    BesideCount begin = nullptr;
    void (*stop)() = nullptr;
};

// Shows the estimate when DIGITS is at least the first trial size; restores DIGITS and frees
// every block of the trials. Trial sizes or tick counts from which no meaningful estimate follows
// (a trial below 9, N2 >= N1, T2 > T1, N1^2 - N2^2 or the quotient of 2^32 or more) show no
// estimate: the prompt, once shown, is blanked out again.
void GUESSTIME(RunBeside beside = {});
