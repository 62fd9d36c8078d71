// The digit text: " 3." CR LF, then the decimals in groups of five, ten groups a line.
#pragma once

#include <array>
#include <cstdint>

#include "engine/calcpi.h"

inline constexpr std::array<uint8_t, 6> THREE_PT = {' ', '3', '.', '\r', '\n', ' '};
// Its first byte is the group separator, its last three the line break.
inline constexpr std::array<uint8_t, 4> SPACE = {' ', '\r', '\n', ' '};

// Converts the sum and writes the whole digit text to HANDLE.
void DUMPPI(const SumBuffer& sum);

// Writes n digits (1 to 9) to HANDLE with the separators that fall due, carrying the place in
// the group (DECPTR) and on the line (COLPTR) from one call to the next.
void WRITEDEC(const uint8_t* digits, uint16_t n);
