/*
 * Gathers the words, cleaned of outer separators, into a fixed buffer with add, then lets store
 * lay that text out between its length byte and a CR.
 */
#include "platform/command_tail.h"

#include <algorithm>

namespace platform {

namespace {

std::string_view trimmed(std::string_view word) {
    while (!word.empty() && is_separator(static_cast<uint8_t>(word.front()))) word.remove_prefix(1);
    while (!word.empty() && is_separator(static_cast<uint8_t>(word.back()))) word.remove_suffix(1);
    return word;
}

}  // namespace

bool TailText::add(std::string_view word) {
    const std::string_view w = trimmed(word);
    if (w.empty()) return true;
    for (char c : w) {
        if (is_separator(static_cast<uint8_t>(c))) return false;
    }
    // The 1 is the blank before the word: with 120 bytes held, a word of 5 still fits, one of 6
    // does not.
    if (size_ + 1 + w.size() > MAX_TEXT) return false;
    text_[size_++] = ' ';
    for (char c : w) text_[size_++] = static_cast<uint8_t>(c);
    return true;
}

void TailText::store(std::array<uint8_t, COMMAND_TAIL_SIZE>& area) const {
    area.fill(0);
    area[0] = static_cast<uint8_t>(size_);
    std::copy_n(text_.begin(), size_, area.begin() + 1);
    area[1 + size_] = '\r';
}

}  // namespace platform
