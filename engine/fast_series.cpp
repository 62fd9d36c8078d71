#include "engine/fast_series.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "core/runvars.h"
#include "engine/series.h"

// How a sweep computes the terms.
//
// The floors of the power nest: P_(k+j) = floor(P_k / x^(4j)). Write P = P_k and, for a pair
// k + j of the sweep, D_j = x^(4j) * d_j with d_j = (4(k+j)+1)(4(k+j)+3), and divide:
// P = A_j * D_j + rho_j with 0 <= rho_j < D_j. Then P / x^(4j) = A_j * d_j + rho_j / x^(4j), so
// P_(k+j) = A_j * d_j + R_j with R_j = floor(rho_j / x^(4j)) < d_j: A_j and R_j are the quotient
// and remainder of P_(k+j) by d_j. Hence P_(k+j) * m_j = A_j * m_j * d_j + R_j * m_j and
//     T_(k+j) = floor(P_(k+j) * m_j / d_j) = A_j * m_j + floor(R_j * m_j / d_j),
// the last part below m_j. A_j is made top limb first by a chain of division steps over the
// limbs of P, so every term of the sweep comes from one pass down P with no product wider
// than P, and the power chain (P by x^(4J)) leaves P_(k+J) in place. All chains of a stage
// take the same limb of P and are independent of one another.
//
// A sweep has two such stages of SWEEP_PAIRS / 2 pairs: stage A works on P_k, stage B on
// P_(k+2), the output of A's power chain, one limb behind. The products A_j * m_j of both stages
// for one limb position are added up (A's held back one step) and folded into the sum at that
// limb and the one above. The sum limb above stays in a register until the column below has
// added its high part to it; a carry out of it (rare) goes on up the sum in memory. The sum
// of the parts floor(R_j * m_j / d_j) is folded at the bottom once the sweep is through. The
// sum is exact at the end whatever the order of its additions, since every carry and borrow
// is taken up to where it is absorbed.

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

// sum += c * 2^(64p) (or -=), c below 2^127: the low limb of c at p, the high one at p + 1.
template <bool SUBTRACT>
void fold(uint64_t* sum, size_t p, u128 c, size_t top) {
    const auto lo = static_cast<uint64_t>(c);
    const auto hi = static_cast<uint64_t>(c >> 64);
    if constexpr (!SUBTRACT) {
        const uint64_t x = sum[p] + lo;
        const uint64_t up = hi + (x < lo);
        sum[p] = x;
        const uint64_t y = sum[p + 1] + up;
        sum[p + 1] = y;
        if (y < up) carry_up(sum, p + 2, top);
    } else {
        const uint64_t x = sum[p];
        const uint64_t up = hi + (x < lo);
        sum[p] = x - lo;
        const uint64_t y = sum[p + 1];
        sum[p + 1] = y - up;
        if (y < up) borrow_up(sum, p + 2, top);
    }
}

// The sweep of 2J pairs: stage A takes P_k and makes P_(k+J), stage B takes that one limb
// later and makes P_(k+2J) in place of P_k, whose limb stage A has read the step before. HW:
// the chains on the hardware divider, bit j for stage A's term chain j, bit J for its power
// chain, and bits J + 1 to 2J + 1 the same for stage B; the reciprocal method does the others.
template <int J, bool SUBTRACT, unsigned HW>
void sweep_cascade(uint64_t* sum, size_t top, uint64_t* power, size_t n,
                   const NestedDivisors<J>& sa, const NestedDivisors<J>& sb) {
    constexpr unsigned HWB = HW >> (J + 1);
    uint64_t ra[J] = {};
    uint64_t rb[J] = {};
    uint64_t rpa = 0;
    uint64_t rpb = 0;
    uint64_t in_b = 0;  // the next limb of P_(k+J)
    u128 held = 0;      // stage A's column, one step old
    uint64_t pending = sum[n + 1];
    const auto column = [&](size_t q, u128 c) {
        const auto lo = static_cast<uint64_t>(c);
        const auto hi = static_cast<uint64_t>(c >> 64);
        const uint64_t x = sum[q];
        if constexpr (!SUBTRACT) {
            const uint64_t y = x + lo;
            const uint64_t up = hi + (y < lo);
            const uint64_t z = pending + up;
            sum[q + 1] = z;
            if (z < up) [[unlikely]]
                carry_up(sum, q + 2, top);
            pending = y;
        } else {
            const uint64_t up = hi + (x < lo);
            sum[q + 1] = pending - up;
            if (pending < up) [[unlikely]]
                borrow_up(sum, q + 2, top);
            pending = x - lo;
        }
    };
    const auto stage_b = [&](size_t q) {
        const uint64_t u = in_b;
        power[q] = division_step<((HWB >> J) & 1) != 0>(rpb, u, sb.power);
        u128 c = held;
        [&]<int... j>(std::integer_sequence<int, j...>) {
            ((c += u128{division_step<((HWB >> j) & 1) != 0>(rb[j], u, sb.term[j])} * sb.m[j]),
             ...);
        }
        (std::make_integer_sequence<int, J>{});
        column(q, c);
    };
    for (size_t q = n; q-- > 0;) {
        const uint64_t u = power[q];
        stage_b(q + 1);
        in_b = division_step<((HW >> J) & 1) != 0>(rpa, u, sa.power);
        u128 c = 0;
        [&]<int... j>(std::integer_sequence<int, j...>) {
            ((c += u128{division_step<((HW >> j) & 1) != 0>(ra[j], u, sa.term[j])} * sa.m[j]), ...);
        }
        (std::make_integer_sequence<int, J>{});
        held = c;
    }
    stage_b(0);
    sum[0] = pending;
    u128 last = 0;
    const auto last_terms = [&]<unsigned H>(const uint64_t* r, const NestedDivisors<J>& s) {
        [&]<int... j>(std::integer_sequence<int, j...>) {
            ((last +=
              [&] {
                  const uint64_t rho = chain_remainder<((H >> j) & 1) != 0>(r[j], s.term[j]);
                  const u128 rm = u128{rho / s.x4j[j]} * s.m[j];
                  uint64_t h = static_cast<uint64_t>(rm >> 64);
                  return hardware_step(h, static_cast<uint64_t>(rm), s.d[j]);
              }()),
             ...);
        }
        (std::make_integer_sequence<int, J>{});
    };
    last_terms.template operator()<HW>(ra, sa);
    last_terms.template operator()<HWB>(rb, sb);
    fold<SUBTRACT>(sum, 0, last, top);
}

// The hardware divider takes both power chains; it works beside the multiplier, which the
// reciprocal method uses for the four term chains.
constexpr unsigned HARDWARE_CHAINS = 0b100100;

template <int J>
NestedDivisors<J> nested_divisors(uint32_t k, uint32_t x) {
    NestedDivisors<J> s;
    const uint64_t x4 = uint64_t{x} * x * x * x;
    uint64_t x4j = 1;
    for (int j = 0; j < J; ++j) {
        const uint64_t a = 4 * uint64_t{k + j} + 1;
        const uint64_t b = a + 2;
        const uint64_t m = b * x * x - a;
        assert(m <= 0xFFFFFFFFu && a * b <= ~uint64_t{0} / x4j);
        s.term[j] = make_reciprocal(x4j * a * b);
        s.x4j[j] = x4j;
        s.d[j] = a * b;
        s.m[j] = static_cast<uint32_t>(m);
        assert(x4j <= ~uint64_t{0} / x4);
        x4j *= x4;
    }
    s.power = make_reciprocal(x4j);
    return s;
}

size_t trimmed(const uint64_t* limbs, size_t n) {
    while (n > 0 && limbs[n - 1] == 0) --n;
    return n;
}

alignas(64) uint64_t sum_limbs[MAX_LIMBS + LIMB_PAD];
alignas(64) uint64_t power_limbs[MAX_LIMBS + LIMB_PAD];

// S = 10^(DIGITS+1) = 5^(DIGITS+1) * 2^(DIGITS+1): the power of five in steps of 5^27, the
// largest that fits a limb, then one shift. s has limbs + LIMB_PAD limbs.
void build_scale(uint64_t* s, size_t limbs) {
    std::memset(s, 0, (limbs + LIMB_PAD) * sizeof(uint64_t));
    s[0] = 1;
    size_t n = 1;
    const auto times = [&](uint64_t m) {
        const uint64_t carry = multiply_limbs(s, n, m);
        if (carry != 0) s[n++] = carry;
    };
    constexpr uint64_t FIVE_27 = 7450580596923828125u;
    uint32_t e = DIGITS + 1;
    for (; e >= 27; e -= 27) times(FIVE_27);
    uint64_t rest = 1;
    for (; e > 0; --e) rest *= 5;
    times(rest);
    const size_t whole = (DIGITS + 1) / 64;
    const unsigned part = (DIGITS + 1) % 64;
    for (size_t i = n + 1; i-- > 0;) {
        const uint64_t below = i > 0 ? s[i - 1] : 0;
        s[i + whole] = part == 0 ? s[i] : (s[i] << part) | (below >> (64 - part));
    }
    std::memset(s, 0, whole * sizeof(uint64_t));
}

// c * arctan(1/x) folded into sum_limbs, from the scale in scale_words.
void series(uint32_t c, uint32_t x, bool subtract, const uint32_t* scale_words) {
    const uint16_t g = GOOGOLLEN;
    const size_t limbs = limbs_for(g);
    std::memset(power_limbs, 0, sizeof(power_limbs));
    words_to_limbs(power_limbs, scale_words, g);
    // The set-up product may need one limb more than the buffer; the division takes it back.
    size_t n = trimmed(power_limbs, limbs);
    const uint64_t carry = multiply_limbs(power_limbs, n, uint64_t{c} * x);
    if (carry != 0) power_limbs[n++] = carry;
    divide_limbs(power_limbs, n, uint64_t{x} * x * x * x);
    n = trimmed(power_limbs, n);
    for (uint32_t k = 0; n != 0; k += SWEEP_PAIRS) {
        sweep_pairs(sum_limbs, limbs + LIMB_PAD, power_limbs, n, sweep_divisors(k, x), subtract);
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

SweepDivisors sweep_divisors(uint32_t k, uint32_t x) {
    return {nested_divisors<SWEEP_PAIRS / 2>(k, x),
            nested_divisors<SWEEP_PAIRS / 2>(k + SWEEP_PAIRS / 2, x)};
}

void sweep_pairs(uint64_t* sum, size_t sum_limbs, uint64_t* power, size_t n,
                 const SweepDivisors& divisors, bool subtract) {
    assert(n >= 1 && n + 2 <= sum_limbs);
    constexpr int J = SWEEP_PAIRS / 2;
    if (subtract) {
        sweep_cascade<J, true, HARDWARE_CHAINS>(sum, sum_limbs, power, n, divisors.a, divisors.b);
    } else {
        sweep_cascade<J, false, HARDWARE_CHAINS>(sum, sum_limbs, power, n, divisors.a, divisors.b);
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

uint64_t divide_limbs(uint64_t* value, size_t n, uint64_t d) {
    uint64_t r = 0;
    for (size_t i = n; i-- > 0;) value[i] = hardware_step(r, value[i], d);
    return r;
}

}  // namespace fast

void fast_series() {
    using namespace fast;
    const uint16_t g = GOOGOLLEN;
    const size_t limbs = limbs_for(g);
    assert(limbs <= MAX_LIMBS);  // the limb arrays hold the widest GOOGOL
    build_scale(power_limbs, limbs);
    limbs_to_words(work_buffers.scale, power_limbs, g);
    std::memset(sum_limbs, 0, sizeof(sum_limbs));
    series(48, 18, false, work_buffers.scale);
    series(32, 57, false, work_buffers.scale);
    series(20, 239, true, work_buffers.scale);
    limbs_to_words(work_buffers.sum, sum_limbs, g);
}
