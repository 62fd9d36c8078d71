// The one way out for every fatal error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/message.h"

// Prints the message, then CR LF, and ends the program with exit code 255.
[[noreturn]] void ERROREXIT(const uint8_t* message);

template <size_t N>
[[noreturn]] void ERROREXIT(const std::array<uint8_t, N>& message) {
    ERROREXIT(message.data());
}

inline constexpr auto WRITEERR = dos_message<"Erreur d'écriture des décimales.">();

// Puts everything written so far on its channel; a failure of that or of any earlier write is
// fatal, with WRITEERR.
void flush_output();
