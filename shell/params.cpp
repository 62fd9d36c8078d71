#include "shell/params.h"

#include <algorithm>

#include "core/errorexit.h"
#include "platform/platform.h"

namespace {

uint8_t* TAIL = nullptr;  // the command tail area, offset 0 being 80h of the PSP

}  // namespace

bool SEPARATORS(uint8_t c) { return c == ' ' || c == '\t' || c == '\r'; }

// The text is the length byte's count of bytes behind it, cut at the end of the area; DOS puts
// a CR behind it. Each token is copied down to the writing position, which never passes the
// reading position, and the separator that ended it is consumed before its zero byte is stored,
// so the zero never lands on a byte that is still to be read. A token that leaves no room for
// its zero byte ends the tokenizing.
void GETPARAMS() {
    TAIL = platform::current().command_tail();
    if (TAIL == nullptr) ERROREXIT(BADCMDLINE);
    constexpr uint16_t area_end = platform::COMMAND_TAIL_SIZE;
    const uint16_t text_end = std::min<uint16_t>(1 + TAIL[0], area_end);
    TAIL[0] = 0;
    uint16_t read = 1;
    uint16_t write = 1;
    for (;;) {
        while (read < text_end && SEPARATORS(TAIL[read])) ++read;
        if (read >= text_end) return;
        while (read < text_end && !SEPARATORS(TAIL[read])) TAIL[write++] = TAIL[read++];
        if (read < text_end) ++read;
        if (write >= area_end) return;
        TAIL[write++] = 0;
        ++TAIL[0];
    }
}

uint8_t GETNUMPARAMS() { return TAIL[0]; }

uint8_t* GETONEPARAM(uint8_t index) {
    if (index == 0 || index >= GETNUMPARAMS()) return TAIL + 1;
    uint16_t p = 1;
    for (uint8_t passed = 0; passed < index && p < platform::COMMAND_TAIL_SIZE; ++p) {
        if (TAIL[p] == 0) ++passed;
    }
    return TAIL + p;
}
