#include "output/dumppi.h"

#include "core/binasc.h"
#include "core/errorexit.h"
#include "core/runvars.h"
#include "engine/googol.h"
#include "output/convert.h"

namespace {

// The digit characters of one chunk and a zero byte behind them that is never overwritten.
uint8_t ASCNUM[CHUNK_DIGITS + 1];

// A write of one byte or more that does not write them all is the end of the run.
void write_digits(const uint8_t* bytes, uint16_t count) {
    if (platform::current().write_handle(HANDLE, bytes, count) != count) ERROREXIT(WRITEERR);
}

}  // namespace

void WRITEDEC(const uint8_t* digits, uint16_t n) {
    uint16_t room = 5 - DECPTR;
    while (n > room) {
        DECPTR = 0;
        // With room 0 the group was full and its separator pending: this write has zero bytes.
        write_digits(digits, room);
        if (COLPTR < 9) {
            write_digits(SPACE.data(), 1);
            ++COLPTR;
        } else {
            write_digits(SPACE.data() + 1, 3);
            COLPTR = 0;
        }
        digits += room;
        n -= room;
        room = 5;
    }
    DECPTR += n;
    write_digits(digits, n);
}

void DUMPPI(const SumBuffer& sum) {
    const Chunks c = CONVERTPI(sum);
    write_digits(THREE_PT.data(), THREE_PT.size());
    BINTOASCDEC(c.chunks[c.top], CHUNK_DIGITS, ASCNUM);
    // The 3 of pi is the fixed one of THREE_PT; only the digits behind it are written.
    uint16_t three = 0;
    while (three < CHUNK_DIGITS && ASCNUM[three] != '3') ++three;
    if (three < CHUNK_DIGITS - 1) {
        WRITEDEC(ASCNUM + three + 1, static_cast<uint16_t>(CHUNK_DIGITS - 1 - three));
    }
    for (uint32_t i = c.top + 1u; i < c.count; ++i) {
        BINTOASCDEC(c.chunks[i], CHUNK_DIGITS, ASCNUM);
        WRITEDEC(ASCNUM, CHUNK_DIGITS);
    }
    flush_output();
}
