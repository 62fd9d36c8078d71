// Timer ticks shown as hours, minutes and seconds.
#pragma once

#include <cstdint>

#include "core/message.h"

inline constexpr auto ESTIMATEDSTR = dos_message<"\rEstimation... ">();
inline constexpr auto ELAPSEDSTR = dos_message<"\r\n\nDurée réelle du calcul... ">();

// TICK in whole seconds: TICK * 5 / 91, truncated.
uint32_t CALCSEC();

// Prints the header (the real duration when elapsed is true, else the estimate) and the time
// template filled with the seconds as hours modulo 100, minutes and seconds.
void DISPTIME(uint32_t seconds, bool elapsed);
