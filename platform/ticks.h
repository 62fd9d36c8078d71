// The BIOS timer: 91 ticks every 5 seconds, 18.2 a second.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint64_t NS_PER_FIVE_SECONDS = 5'000'000'000;
inline constexpr uint64_t TICKS_PER_FIVE_SECONDS = 91;

// The whole ticks in a span of nanoseconds, floor(ns * 91 / 5e9), exact for every span: whole
// five-second periods are counted apart from the rest, so no product can overflow.
constexpr uint64_t ticks_in(uint64_t ns) {
    return ns / NS_PER_FIVE_SECONDS * TICKS_PER_FIVE_SECONDS +
           ns % NS_PER_FIVE_SECONDS * TICKS_PER_FIVE_SECONDS / NS_PER_FIVE_SECONDS;
}

// The shortest span that holds `ticks` whole ticks, ceil(ticks * 5e9 / 91): where tick number
// `ticks` begins when tick 0 begins at 0. Exact for every count whose span fits 64 bits.
constexpr uint64_t span_of(uint64_t ticks) {
    return ticks / TICKS_PER_FIVE_SECONDS * NS_PER_FIVE_SECONDS +
           (ticks % TICKS_PER_FIVE_SECONDS * NS_PER_FIVE_SECONDS + TICKS_PER_FIVE_SECONDS - 1) /
               TICKS_PER_FIVE_SECONDS;
}

}  // namespace platform
