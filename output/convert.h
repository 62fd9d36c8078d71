// The result of the real computation in base 10^9.
#pragma once

#include <cstdint>

#include "core/message.h"
#include "engine/calcpi.h"

inline constexpr auto CONVERTMSG =
    dos_message<"\rConvertion du calcul binaire de pi en décimales... ">();
inline constexpr auto DONEMSG = dos_message<"\aEffectué.\r\n\n">();

struct Chunks {
    uint32_t* chunks;  // the chunk buffer, most significant at index 0
    uint16_t top;      // index of the top chunk
    uint16_t count;    // entries in the buffer
};

// Allocates the chunk buffer, divides the sum buffer into chunks of nine digits between the two
// messages, and leaves the sum buffer holding zero. Both blocks stay allocated.
Chunks CONVERTPI(const SumBuffer& sum);
