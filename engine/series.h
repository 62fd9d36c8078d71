// The pi series: Gauss's formula pi = 48 arctan(1/18) + 32 arctan(1/57) - 20 arctan(1/239) in
// fixed point with the scale S = 10^(DIGITS+1), each series summed two terms at a time.
#pragma once

#include <cstdint>

// The three series of the formula: c arctan(1/x), added or taken away.
struct Series {
    uint32_t c;
    uint32_t x;
    bool subtract;
};
inline constexpr Series THE_SERIES[] = {{48, 18, false}, {32, 57, false}, {20, 239, true}};
inline constexpr int SERIES = sizeof THE_SERIES / sizeof THE_SERIES[0];
