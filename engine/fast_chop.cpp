#include "engine/fast_chop.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "core/runvars.h"
#include "engine/chop.h"
#include "engine/fast_series.h"

// 10^27 = 2^26 * (2 * 5^27) and 2^63 <= 2 * 5^27 < 2^64, so a division by 10^27 is a shift by
// 26 bits and one division by a limb whose top bit is set: with V = 2^26 V1 + r1 (r1 < 2^26)
// and V1 = 2 * 5^27 Q + r2 (r2 < 2 * 5^27), V = 10^27 Q + (2^26 r2 + r1) and 2^26 r2 + r1 <
// 10^27. The shifted limbs are formed as the division goes down (limb p of V1 takes limbs p and
// p + 1 of V), so every pass gives three chunks for one division step per limb. A sweep runs
// CHOP_STAGES such divisions, stage j taking the quotient of stage j - 1 one limb behind it, the
// last one writing in place.

namespace fast {

namespace {

constexpr uint64_t TWICE_FIVE_27 = 14901161193847656250u;
constexpr unsigned SHIFT = 26;
constexpr uint64_t LOW_BITS = (uint64_t{1} << SHIFT) - 1;
constexpr uint32_t CHUNK = 1000000000u;

// The stages whose division runs on the hardware divider (bit j for stage j): none. A step of
// a four-stage sweep takes about as long as one division on the divider, so a divider chain
// would hold the sweep back; with more stages the spilled remainders cost what it saves.
constexpr unsigned HARDWARE_STAGES = 0;

template <int J, unsigned HW>
void chop_cascade(uint64_t* value, size_t n, u128* remainders) {
    static constexpr Reciprocal divisor = make_reciprocal(TWICE_FIVE_27);
    uint64_t r[J] = {};
    uint64_t above[J] = {};  // the limb of stage j's input above the one it takes next
    uint64_t in[J] = {};     // in[j]: the next limb of stage j's input, j >= 1
    const auto stage = [&](auto jc, size_t p, uint64_t w) {
        constexpr int j = decltype(jc)::value;
        const uint64_t u = (w >> SHIFT) | (above[j] << (64 - SHIFT));
        above[j] = w;
        const uint64_t q = division_step<((HW >> j) & 1) != 0>(r[j], u, divisor);
        if constexpr (j == J - 1) {
            value[p] = q;
        } else {
            in[j + 1] = q;
        }
    };
    const auto step = [&]<int... i>(std::integer_sequence<int, i...>, size_t base, int late) {
        const auto one = [&](auto jc) {
            constexpr int j = decltype(jc)::value;
            if (j < late) return;
            const size_t p = base + j - late;
            stage(jc, p, j == 0 ? value[p] : in[j]);
        };
        (one(std::integral_constant<int, J - 1 - i>{}), ...);
    };
    for (size_t base = n; base-- > 0;) step(std::make_integer_sequence<int, J>{}, base, 0);
    for (int late = 1; late < J; ++late) step(std::make_integer_sequence<int, J>{}, 0, late);
    [&]<int... j>(std::integer_sequence<int, j...>) {
        ((remainders[j] = (u128{chain_remainder<((HW >> j) & 1) != 0>(r[j], divisor)} << SHIFT) |
                          (above[j] & LOW_BITS)),
         ...);
    }
    (std::make_integer_sequence<int, J>{});
}

constexpr size_t MAX_CHOP_LIMBS = 8192;  // a GOOGOL of 16384 words
alignas(64) uint64_t chop_limbs[MAX_CHOP_LIMBS + CHOP_STAGES];

}  // namespace

void chop_sweep(uint64_t* value, size_t n, u128* remainders) {
    assert(n >= 1);
    chop_cascade<CHOP_STAGES, HARDWARE_STAGES>(value, n, remainders);
}

}  // namespace fast

uint16_t fast_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    using namespace fast;
    const uint16_t g = GOOGOLLEN;
    uint16_t position = count;
    // The first division trims the used length to the words in use, unless it started with
    // more than two zero words on top; the word by word loop handles that case as it is.
    assert(position > 0);
    Quotient q = DIVGOOGOL(value, n, CHUNK);
    chunks[--position] = q.remainder;
    n = q.used;
    if (n == 0) return position;
    if (value[g - n] == 0) return plain_chop(position, n, value, chunks);
    // From here every division leaves a used length equal to the words in use, so the loop
    // stores exactly the base-10^9 digits of the value and stops after the top one.
    assert(n <= 2 * MAX_CHOP_LIMBS);
    const size_t limbs = limbs_for(n);
    words_to_limbs(chop_limbs, value + (g - n), n);
    std::memset(chop_limbs + limbs, 0, CHOP_STAGES * sizeof(uint64_t));
    std::memset(value + (g - n), 0, size_t{n} * sizeof(uint32_t));
    size_t m = limbs;
    while (m != 0) {
        u128 remainders[CHOP_STAGES];
        chop_sweep(chop_limbs, m, remainders);
        while (m > 0 && chop_limbs[m - 1] == 0) --m;
        uint32_t digits[3 * CHOP_STAGES];
        int stored = 0;
        for (const u128 r : remainders) {
            const auto high = static_cast<uint64_t>(r / CHUNK);
            digits[stored++] = static_cast<uint32_t>(r % CHUNK);
            digits[stored++] = static_cast<uint32_t>(high % CHUNK);
            digits[stored++] = static_cast<uint32_t>(high / CHUNK);
        }
        // In the last sweep the digits above the top one are not stored.
        if (m == 0) {
            while (digits[stored - 1] == 0) --stored;
        }
        assert(position >= stored);
        for (int i = 0; i < stored; ++i) chunks[--position] = digits[i];
    }
    return position;
}
