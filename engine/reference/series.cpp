#include "engine/reference/series.h"

#include <cassert>

#include "core/runvars.h"

namespace {

// The word above index 0 of the power buffer: the top of a set-up product that needs G + 1
// words, which happens for x = 57 and x = 239. It is always below c*x, so below x^4, and the
// first division takes it in as its incoming remainder.
uint32_t power_spare = 0;

}  // namespace

void INITGS() {
    const uint16_t g = GOOGOLLEN;
    work_buffers.scale[g - 1] = 10;
    uint16_t n = 1;
    uint32_t e = DIGITS;
    while (e >= CHUNK_DIGITS) {
        n = MULGOOGOL(work_buffers.scale, n, CHUNK);
        e -= CHUNK_DIGITS;
    }
    if (e != 0) MULGOOGOL(work_buffers.scale, n, POW10(static_cast<uint8_t>(e)));
}

uint16_t INITFS(uint8_t c, uint8_t x, uint16_t n) {
    const uint16_t g = GOOGOLLEN;
    COPYGOOGOL(work_buffers.power, work_buffers.scale, n);
    const uint32_t cx = uint32_t{c} * x;
    power_spare = 0;
    if (n == g) {
        power_spare = mul_words(work_buffers.power, g, cx);
        return g;
    }
    return MULGOOGOL(work_buffers.power, n, cx);
}

void ARCTAN(uint8_t c, uint8_t x, FoldOperation ADDSUBPROC, uint16_t n) {
    const uint16_t g = GOOGOLLEN;
    n = INITFS(c, x, n);
    const uint32_t x2 = uint32_t{x} * x;
    const uint32_t x4 = x2 * x2;
    const uint32_t TOPCONST = 4 * x2;
    uint32_t m = 3 * x2 - 1;
    assert(power_spare < x4);
    div_words(work_buffers.power + (g - n), n, x4, power_spare);
    n = trim_used(work_buffers.power, n);
    uint32_t k = 0;
    do {
        COPYGOOGOL(work_buffers.term, work_buffers.power, n);
        uint16_t t = MULGOOGOL(work_buffers.term, n, m);
        t = DIVGOOGOL2(work_buffers.term, t, k);
        if (t != 0) ADDSUBPROC(work_buffers.sum, work_buffers.term, t);
        ++k;
        m += TOPCONST - 4;
        n = DIVGOOGOL(work_buffers.power, n, x4).used;
    } while (n != 0);
}

void plain_series() {
    const uint16_t g = GOOGOLLEN;
    INITGS();
    ARCTAN(48, 18, ADDGOOGOL, g);
    ARCTAN(32, 57, ADDGOOGOL, g);
    ARCTAN(20, 239, SUBGOOGOL, g);
}
