// The command tail as DOS builds it from the words typed after the program name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// The separators of a command line, as DOS splits it into words: blank, TAB and CR.
constexpr bool is_separator(uint8_t c) { return c == ' ' || c == '\t' || c == '\r'; }

// The text of a tail as it is built, a word at a time.
struct TailText {
    static constexpr size_t MOST = COMMAND_TAIL_SIZE - 2;  // the length byte and the CR
    uint8_t bytes[MOST];
    size_t size = 0;
    // Adds a blank and the word. Blanks, TABs and CRs at the ends of the word vanish, as on DOS,
    // and so does a word made only of them. False for a word that the tail cannot carry as
    // typed: one with a blank, TAB or CR between two other bytes, which the tail would split in
    // two, or one that makes the text longer than MOST bytes.
    bool add(std::string_view word);
    // The length in the first byte, the text, CR right behind it, zeros after.
    void store(std::array<uint8_t, COMMAND_TAIL_SIZE>& area) const;
};

// The tail of the words (anything a std::string_view is made from): one leading blank, the
// words joined by single blanks. Gives false, leaving the area as it was, for a command line
// that the area cannot carry as typed.
template <class Words>
bool build_command_tail(const Words& words, std::array<uint8_t, COMMAND_TAIL_SIZE>& area) {
    TailText text;
    for (const std::string_view word : words) {
        if (!text.add(word)) return false;
    }
    text.store(area);
    return true;
}

}  // namespace platform
