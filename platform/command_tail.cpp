#include "platform/command_tail.h"

#include <cstring>

namespace platform {

bool TailText::add(std::string_view word) {
    while (!word.empty() && is_separator(static_cast<uint8_t>(word.front()))) word.remove_prefix(1);
    while (!word.empty() && is_separator(static_cast<uint8_t>(word.back()))) word.remove_suffix(1);
    if (word.empty()) return true;
    for (const char c : word) {
        if (is_separator(static_cast<uint8_t>(c))) return false;
    }
    if (word.size() + 1 > MOST - size) return false;
    bytes[size++] = ' ';
    std::memcpy(bytes + size, word.data(), word.size());
    size += word.size();
    return true;
}

void TailText::store(std::array<uint8_t, COMMAND_TAIL_SIZE>& area) const {
    area.fill(0);
    area[0] = static_cast<uint8_t>(size);
    std::memcpy(area.data() + 1, bytes, size);
    area[1 + size] = '\r';
}

}  // namespace platform
