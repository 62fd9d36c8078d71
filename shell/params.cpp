#include "shell/params.h"

#include <algorithm>

#include "core/errorexit.h"
#include "platform/command_tail.h"
#include "platform/platform.h"

namespace {

uint8_t* tail_area = nullptr;  // the command tail area, offset 0 being 80h of the PSP

}  // namespace

bool SEPARATORS(uint8_t c) { return platform::is_separator(c); }

// The text is the length byte's count of bytes behind it, cut at the end of the area; DOS puts
// a CR behind it. Each token is copied down to the writing position, which never passes the
// reading position, and the separator that ended it is consumed before its zero byte is stored,
// so the zero never lands on a byte that is still to be read. A token that leaves no room for
// its zero byte ends the tokenizing.
void GETPARAMS() {
    tail_area = platform::current().command_tail();
    if (tail_area == nullptr) ERROREXIT(BADCMDLINE);
    constexpr uint16_t area_end = platform::COMMAND_TAIL_SIZE;
    const uint16_t text_end = std::min<uint16_t>(1 + tail_area[0], area_end);
    tail_area[0] = 0;
    uint16_t read = 1;
    uint16_t write = 1;
    for (;;) {
        while (read < text_end && SEPARATORS(tail_area[read])) ++read;
        if (read >= text_end) return;
        while (read < text_end && !SEPARATORS(tail_area[read]))
            tail_area[write++] = tail_area[read++];
        if (read < text_end) ++read;
        if (write >= area_end) return;
        tail_area[write++] = 0;
        ++tail_area[0];
    }
}

uint8_t GETNUMPARAMS() { return tail_area[0]; }

uint8_t* GETONEPARAM(uint8_t index) {
    if (index == 0 || index >= GETNUMPARAMS()) return tail_area + 1;
    uint16_t p = 1;
    for (uint8_t passed = 0; passed < index && p < platform::COMMAND_TAIL_SIZE; ++p) {
        if (tail_area[p] == 0) ++passed;
    }
    return tail_area + p;
}
