#include "engine/fast_series.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "core/runvars.h"
#include "engine/series.h"

namespace fast {

namespace {

// The carry of a fold, taken into the limbs from p up until one absorbs it.
[[gnu::noinline, gnu::cold]] void carry_up(uint64_t* sum, size_t p, size_t top) {
    for (; p < top; ++p) {
        if (++sum[p] != 0) return;
    }
}

[[gnu::noinline, gnu::cold]] void borrow_up(uint64_t* sum, size_t p, size_t top) {
    for (; p < top; ++p) {
        if (sum[p]-- != 0) return;
    }
}

// sum += c * 2^(64p), c < 2^96: the low limb of c at p, the high one at p + 1.
template <bool SUBTRACT>
inline void fold(uint64_t* sum, size_t p, u128 c, size_t top) {
    const auto lo = static_cast<uint64_t>(c);
    const auto hi = static_cast<uint64_t>(c >> 64);
    if constexpr (!SUBTRACT) {
        const uint64_t x = sum[p] + lo;
        const uint64_t up = hi + (x < lo);
        sum[p] = x;
        const uint64_t y = sum[p + 1] + up;
        sum[p + 1] = y;
        if (y < up) [[unlikely]]
            carry_up(sum, p + 2, top);
    } else {
        const uint64_t x = sum[p];
        const uint64_t up = hi + (x < lo);
        sum[p] = x - lo;
        const uint64_t y = sum[p + 1];
        sum[p + 1] = y - up;
        if (y < up) [[unlikely]]
            borrow_up(sum, p + 2, top);
    }
}

// Pair k + j of the sweep is stage j. In one step of the sweep stage j works on limb
// base + j of P_j: it divides it by x^4 (giving the limb of P_(j+1) that stage j + 1 takes in
// the next step) and by d_j (giving the limb of A_j = floor(P_j / d_j)). Stage j thus runs j
// limbs behind stage 0, every stage's chains are independent within a step, and P_(j+1) needs
// no buffer. Stage J - 1 writes the limbs of P_J over those of P, which stage 0 has already
// read. Above the top limb of P every P_j is 0, so the stages that start above it only make
// zeros.
//
// The term itself: P_j = A_j * d_j + R_j, so P_j * m_j = A_j * m_j * d_j + R_j * m_j and
// floor(P_j * m_j / d_j) = A_j * m_j + floor(R_j * m_j / d_j). The sweep folds the A_j * m_j
// column by column: in the step where stage J - 1 reaches limb q, the limbs q of the other
// A_j (kept back in a small ring for the J - 1 - j steps since) are ready too, and their sum
// times the m_j goes into the sum at q and q + 1. The sum limb q + 1 stays in a register until
// the column below has added its high part; a carry out of it, which is rare, goes up the sum
// in memory. The last term, below m_j, is folded once the remainders R_j are known.
//
// HW_POWER and HW_TERM: the stages whose power or term division runs on the hardware divider
// (bit j for stage j); the others use the reciprocal.
template <int J, bool SUBTRACT, unsigned HW_POWER, unsigned HW_TERM>
void sweep(uint64_t* sum, size_t top, uint64_t* power, size_t n, const Reciprocal& x4,
           const PairDivisors* pairs) {
    static_assert(J >= 1 && J <= 4);
    uint64_t in[J] = {};       // in[j]: the next limb of P_j for stage j >= 1
    uint64_t rp[J] = {};       // remainders of the power divisions
    uint64_t rt[J] = {};       // remainders of the term divisions
    uint64_t ring[J][4] = {};  // ring[j][q % 4]: limb q of A_j until column q is folded
    uint64_t pending = sum[n + J - 1];

    const auto stage = [&](auto jc, size_t p, uint64_t u) {
        constexpr int j = decltype(jc)::value;
        const uint64_t q = division_step<((HW_POWER >> j) & 1) != 0>(rp[j], u, x4);
        if constexpr (j == J - 1) {
            power[p] = q;
        } else {
            in[j + 1] = q;
        }
        return division_step<((HW_TERM >> j) & 1) != 0>(rt[j], u, pairs[j].d);
    };
    // Column q: the limbs q of every A_j, the last one given.
    const auto column = [&](size_t q, uint64_t a_last) {
        u128 c = u128{a_last} * pairs[J - 1].m;
        [&]<int... j>(std::integer_sequence<int, j...>) {
            ((c += u128{ring[j][q % 4]} * pairs[j].m), ...);
        }
        (std::make_integer_sequence<int, J - 1>{});
        const auto lo = static_cast<uint64_t>(c);
        const auto hi = static_cast<uint64_t>(c >> 64);
        const uint64_t s = sum[q];
        if constexpr (!SUBTRACT) {
            const uint64_t x = s + lo;
            const uint64_t up = hi + (x < lo);
            const uint64_t y = pending + up;
            sum[q + 1] = y;
            if (y < up) [[unlikely]]
                carry_up(sum, q + 2, top);
            pending = x;
        } else {
            const uint64_t up = hi + (s < lo);
            const uint64_t y = pending - up;
            sum[q + 1] = y;
            if (pending < up) [[unlikely]]
                borrow_up(sum, q + 2, top);
            pending = s - lo;
        }
    };
    // Stages in the order J - 1 down to 0, each reading in[j] before stage j - 1 replaces it.
    const auto step = [&]<int... i>(std::integer_sequence<int, i...>, size_t base, int late) {
        uint64_t a_last = 0;
        const auto one = [&](auto jc) {
            constexpr int j = decltype(jc)::value;
            if (j < late) return;
            const size_t p = base + j - late;
            const uint64_t a = stage(jc, p, j == 0 ? power[p] : in[j]);
            if constexpr (j == J - 1) {
                a_last = a;
            } else {
                ring[j][p % 4] = a;
            }
        };
        (one(std::integral_constant<int, J - 1 - i>{}), ...);
        column(base + J - 1 - late, a_last);
    };
    for (size_t base = n; base-- > 0;) step(std::make_integer_sequence<int, J>{}, base, 0);
    // Stage j has limbs 0 to j - 1 of P_j still to do once stage 0 is through.
    for (int late = 1; late < J; ++late) step(std::make_integer_sequence<int, J>{}, 0, late);
    sum[0] = pending;

    u128 last = 0;
    const auto last_term = [&](auto jc) {
        constexpr int j = decltype(jc)::value;
        const Reciprocal& d = pairs[j].d;
        const u128 rm = u128{chain_remainder<((HW_TERM >> j) & 1) != 0>(rt[j], d)} * pairs[j].m;
        // rm < d * 2^32, so its high limb is below d.
        uint64_t r = static_cast<uint64_t>(rm >> 64);
        last += hardware_step(r, static_cast<uint64_t>(rm), d.d);
    };
    [&]<int... j>(std::integer_sequence<int, j...>) {
        (last_term(std::integral_constant<int, j>{}), ...);
    }
    (std::make_integer_sequence<int, J>{});
    fold<SUBTRACT>(sum, 0, last, top);
}

// The hardware divider takes the power division of stage 0 and the term divisions of stages
// 1 and 2; the reciprocal method the other five chains.
constexpr unsigned HW_POWER = 0b0001;
constexpr unsigned HW_TERM = 0b0110;

size_t trimmed(const uint64_t* limbs, size_t n) {
    while (n > 0 && limbs[n - 1] == 0) --n;
    return n;
}

alignas(64) uint64_t sum_limbs[MAX_LIMBS + LIMB_PAD];
alignas(64) uint64_t power_limbs[MAX_LIMBS + LIMB_PAD];

// S = 10^(DIGITS+1) = 5^(DIGITS+1) * 2^(DIGITS+1): the powers of five in steps of 5^27, the
// largest that fits a limb, and then one shift. Gives the used limbs.
size_t build_scale(uint64_t* s, size_t limbs) {
    std::memset(s, 0, (limbs + LIMB_PAD) * sizeof(uint64_t));
    uint32_t e = DIGITS + 1;
    s[0] = 1;
    size_t n = 1;
    const auto times = [&](uint64_t m) {
        const uint64_t carry = multiply_limbs(s, n, m);
        if (carry != 0) s[n++] = carry;
    };
    constexpr uint64_t FIVE_27 = 7450580596923828125u;
    for (; e >= 27; e -= 27) times(FIVE_27);
    uint64_t rest = 1;
    for (; e > 0; --e) rest *= 5;
    times(rest);
    const uint32_t bits = DIGITS + 1;
    const size_t whole = bits / 64;
    const unsigned part = bits % 64;
    s[n] = 0;
    for (size_t i = n + 1; i-- > 0;) {
        const uint64_t below = i > 0 ? s[i - 1] : 0;
        const uint64_t shifted = part == 0 ? s[i] : (s[i] << part) | (below >> (64 - part));
        s[i + whole] = shifted;
    }
    std::memset(s, 0, whole * sizeof(uint64_t));
    return trimmed(s, n + 1 + whole);
}

// c * arctan(1/x) folded into sum_limbs, from the scale in scale_words.
void series(uint32_t c, uint32_t x, bool subtract, const uint32_t* scale_words) {
    const uint16_t g = GOOGOLLEN;
    const size_t limbs = limbs_for(g);
    const size_t top = limbs + LIMB_PAD;
    std::memset(power_limbs, 0, sizeof(power_limbs));
    words_to_limbs(power_limbs, scale_words, g);
    size_t n = trimmed(power_limbs, limbs);
    const uint64_t carry = multiply_limbs(power_limbs, n, uint64_t{c} * x);
    if (carry != 0) power_limbs[n++] = carry;
    const uint32_t x2 = x * x;
    const Reciprocal x4 = make_reciprocal(uint64_t{x2} * x2);
    divide_limbs(power_limbs, n, x4);
    n = trimmed(power_limbs, n);
    PairDivisors pairs[SWEEP_PAIRS];
    for (uint32_t k = 0; n != 0; k += SWEEP_PAIRS) {
        for (int j = 0; j < SWEEP_PAIRS; ++j) pairs[j] = pair_divisors(k + j, x);
        sweep_pairs(sum_limbs, top, power_limbs, n, x4, pairs, subtract);
        n = trimmed(power_limbs, n);
    }
}

}  // namespace

void words_to_limbs(uint64_t* limbs, const uint32_t* words, uint16_t g) {
    for (size_t j = 0; 2 * j + 1 < g; ++j) {
        limbs[j] = (uint64_t{words[g - 2 * j - 2]} << 32) | words[g - 2 * j - 1];
    }
    if (g % 2 != 0) limbs[g / 2] = words[0];
}

void limbs_to_words(uint32_t* words, const uint64_t* limbs, uint16_t g) {
    for (size_t j = 0; 2 * j + 1 < g; ++j) {
        words[g - 2 * j - 2] = static_cast<uint32_t>(limbs[j] >> 32);
        words[g - 2 * j - 1] = static_cast<uint32_t>(limbs[j]);
    }
    if (g % 2 != 0) words[0] = static_cast<uint32_t>(limbs[g / 2]);
}

PairDivisors pair_divisors(uint32_t k, uint32_t x) {
    const uint64_t a = 4 * uint64_t{k} + 1;
    const uint64_t b = 4 * uint64_t{k} + 3;
    const uint64_t m = b * x * x - a;
    assert(m <= 0xFFFFFFFFu);
    return {make_reciprocal(a * b), static_cast<uint32_t>(m)};
}

void sweep_pairs(uint64_t* sum, size_t sum_limbs, uint64_t* power, size_t n, const Reciprocal& x4,
                 const PairDivisors* pairs, bool subtract) {
    assert(n + SWEEP_PAIRS <= sum_limbs);
    if (subtract) {
        sweep<SWEEP_PAIRS, true, HW_POWER, HW_TERM>(sum, sum_limbs, power, n, x4, pairs);
    } else {
        sweep<SWEEP_PAIRS, false, HW_POWER, HW_TERM>(sum, sum_limbs, power, n, x4, pairs);
    }
}

uint64_t multiply_limbs(uint64_t* value, size_t n, uint64_t m) {
    uint64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const u128 p = u128{value[i]} * m + carry;
        value[i] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
    }
    return carry;
}

uint64_t divide_limbs(uint64_t* value, size_t n, const Reciprocal& d) {
    uint64_t r = 0;
    for (size_t i = n; i-- > 0;) value[i] = hardware_step(r, value[i], d.d);
    return r;
}

}  // namespace fast

void fast_series() {
    using namespace fast;
    const uint16_t g = GOOGOLLEN;
    const size_t limbs = limbs_for(g);
    assert(g >= 1 && limbs <= MAX_LIMBS);
    build_scale(power_limbs, limbs);
    limbs_to_words(WORK.scale, power_limbs, g);
    std::memset(sum_limbs, 0, sizeof(sum_limbs));
    series(48, 18, false, WORK.scale);
    series(32, 57, false, WORK.scale);
    series(20, 239, true, WORK.scale);
    limbs_to_words(WORK.sum, sum_limbs, g);
}
