/*
 * Collects the trimmed words in a local string and fills the area only after the last one passes,
 * so a refusal leaves it untouched.
 */
#include "platform/command_tail.h"

#include <string>

namespace platform {

namespace {

std::string_view trimmed(std::string_view word) {
    while (!word.empty() && is_separator(static_cast<uint8_t>(word.front()))) word.remove_prefix(1);
    while (!word.empty() && is_separator(static_cast<uint8_t>(word.back()))) word.remove_suffix(1);
    return word;
}

}  // namespace

bool build_command_tail(const std::vector<std::string_view>& words,
                        std::array<uint8_t, COMMAND_TAIL_SIZE>& area) {
    // The length byte and the CR take the other two.
    constexpr size_t max_text = COMMAND_TAIL_SIZE - 2;
    std::string text;
    for (std::string_view word : words) {
        const std::string_view w = trimmed(word);
        if (w.empty()) continue;
        for (char c : w) {
            if (is_separator(static_cast<uint8_t>(c))) return false;
        }
        // The blank counts toward the limit: "a" and "bc" give " a bc", length 5.
        text.push_back(' ');
        text.append(w);
        if (text.size() > max_text) return false;
    }
    area.fill(0);
    area[0] = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) area[1 + i] = static_cast<uint8_t>(text[i]);
    // With the full 126 bytes of text this is index 127, the last one.
    area[1 + text.size()] = '\r';
    return true;
}

}  // namespace platform
