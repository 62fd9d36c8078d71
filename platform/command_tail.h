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

// The text of a command tail as it grows word by word, held in place: the words of a command
// line are gathered before the program has shown anything, with no memory of the system's.
class TailText {
public:
    // Adds one blank and the word, its separators at the ends taken off; a word made only of
    // them adds nothing. False when the word holds a separator between two other bytes, or the
    // text outgrows the area: the tail can no longer be built.
    bool add(std::string_view word);
    // The length byte, the text and the CR behind it, zeros after.
    void store(std::array<uint8_t, COMMAND_TAIL_SIZE>& area) const;

private:
    static constexpr size_t MAX_TEXT = COMMAND_TAIL_SIZE - 2;
    std::array<uint8_t, MAX_TEXT> text_{};
    size_t size_ = 0;
};

// One leading blank, the words joined by single blanks, CR right behind the text, the text
// length in the first byte. Blanks, TABs and CRs at the ends of a word vanish, as on DOS, and so
// does a word made only of them. Gives false, leaving the area as it was, for a command line that
// the area cannot carry as typed: a text longer than 126 bytes, or a word with a blank, TAB or CR
// between two other bytes, which the tail would split in two. Words: a range of anything a
// std::string_view is made from (the program's argv, a test's views).
template <typename Words>
bool build_command_tail(const Words& words, std::array<uint8_t, COMMAND_TAIL_SIZE>& area) {
    TailText text;
    for (const auto& word : words) {
        if (!text.add(word)) return false;
    }
    text.store(area);
    return true;
}

}  // namespace platform
