// The command tail as DOS builds it from the words typed after the program name.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

// The separators of a command line, as DOS splits it into words: blank, TAB and CR.
constexpr bool is_separator(uint8_t c) { return c == ' ' || c == '\t' || c == '\r'; }

// One leading blank, the words joined by single blanks, CR right behind the text, the text
// length in the first byte. Blanks, TABs and CRs at the ends of a word vanish, as on DOS, and so
// does a word made only of them. Gives false, leaving the area as it was, for a command line that
// the area cannot carry as typed: a text longer than 126 bytes, or a word with a blank, TAB or CR
// between two other bytes, which the tail would split in two.
bool build_command_tail(const std::vector<std::string_view>& words,
                        std::array<uint8_t, COMMAND_TAIL_SIZE>& area);

}  // namespace platform
