/*
 * Builds pi times 10^(decimals+1) in fixed point as 48 arctan(1/18) + 32 arctan(1/57) - 20
 * arctan(1/239), and turns numbers into limbs and decimal text for comparison. One set of buffers
 * serves the three series: the scale is built once and only read after that, power and term are
 * overwritten by each series, and the sum gathers them all. Divisions drop their remainders, so
 * results match another computation to the last bit only if it truncates alike.
 */
#include "gmp_peer.h"

#include <cassert>
#include <utility>

namespace gmp_peer {

namespace {

// The scale S = 10^(decimals+1), the power, the term and the sum of one computation.
struct Buffers {
    // The extra limb takes the carry of a multiplication, before a division shrinks the value
    // again.
    explicit Buffers(mp_size_t limbs)
        : scale(limbs + 1, 0), power(limbs + 1, 0), term(limbs + 1, 0), sum(limbs, 0) {}
    Limbs scale;
    Limbs power;
    Limbs term;
    Limbs sum;
};

void trim(const mp_limb_t* p, mp_size_t& n) {
    while (n > 0 && p[n - 1] == 0) --n;
}

// Expects zeroed limbs, since it writes only those the power reaches. 10^19 is the largest power
// of ten a limb holds: 40 decimals take two such passes, then rest = 100.
void init_scale(uint32_t decimals, mp_limb_t* scale) {
    constexpr mp_limb_t TEN_TO_19 = 10000000000000000000u;
    scale[0] = 10;
    mp_size_t n = 1;
    uint32_t e = decimals;
    for (; e >= 19; e -= 19) {
        const mp_limb_t carry = mpn_mul_1(scale, scale, n, TEN_TO_19);
        if (carry != 0) scale[n++] = carry;
    }
    mp_limb_t rest = 1;
    while (e-- > 0) rest *= 10;
    const mp_limb_t carry = mpn_mul_1(scale, scale, n, rest);
    if (carry != 0) scale[n] = carry;
}

// c * arctan(1/x) folded into the sum, added or subtracted.
void arctan(Buffers& b, mp_size_t limbs, uint32_t c, uint32_t x, bool add, bool fault) {
    mp_limb_t* power = b.power.data();
    mp_limb_t* term = b.term.data();
    mp_limb_t* sum = b.sum.data();
    const mp_limb_t x2 = mp_limb_t{x} * x;
    const mp_limb_t x4 = x2 * x2;

    // As the program does, the set-up runs over the whole width and the first division trims.
    mpn_copyi(power, b.scale.data(), limbs);
    mp_size_t n = limbs;
    const mp_limb_t carry = mpn_mul_1(power, power, n, mp_limb_t{c} * x);
    if (carry != 0) power[n++] = carry;
    mpn_divrem_1(power, 0, power, n, x4);
    trim(power, n);

    // Each pass joins two terms of the arctangent: m = (4k+3)x^2 - (4k+1) over (4k+1)(4k+3), with
    // power at c*S/x^(4k+3). For x = 18, m starts at 971 and grows by 1292.
    mp_limb_t m = 3 * x2 - 1 + (fault ? 1 : 0);
    for (mp_limb_t k = 0; n != 0; ++k, m += 4 * x2 - 4) {
        mpn_copyi(term, power, n);
        mp_size_t t = n;
        const mp_limb_t high = mpn_mul_1(term, term, t, m);
        if (high != 0) term[t++] = high;
        const mp_limb_t lo = 4 * k + 1;
        const mp_limb_t hi = 4 * k + 3;
        // At k = 16383 the product 65533 * 65535 still fits 32 bits. Dividing by hi and then lo
        // truncates to the same quotient.
        if (lo * hi <= 0xFFFFFFFFu) {
            mpn_divrem_1(term, 0, term, t, lo * hi);
            trim(term, t);
        } else {
            mpn_divrem_1(term, 0, term, t, hi);
            trim(term, t);
            if (t != 0) {
                mpn_divrem_1(term, 0, term, t, lo);
                trim(term, t);
            }
        }
        if (t != 0) {
            assert(t <= limbs);
            if (add) {
                // The carry out of the t low limbs has to travel on through the longer sum.
                if (mpn_add_n(sum, sum, term, t) != 0) mpn_add_1(sum + t, sum + t, limbs - t, 1);
            } else {
                if (mpn_sub_n(sum, sum, term, t) != 0) mpn_sub_1(sum + t, sum + t, limbs - t, 1);
            }
        }
        mpn_divrem_1(power, 0, power, n, x4);
        trim(power, n);
    }
}

}  // namespace

Limbs series_sum(uint32_t decimals, mp_size_t limbs, bool fault) {
    Buffers b(limbs);
    init_scale(decimals, b.scale.data());
    arctan(b, limbs, 48, 18, true, fault);
    arctan(b, limbs, 32, 57, true, false);
    // Subtracted last, so the unsigned sum stays positive.
    arctan(b, limbs, 20, 239, false, false);
    return std::move(b.sum);
}

Limbs limbs_of(const uint32_t* googol, uint16_t words) {
    Limbs limbs((words + 1) / 2, 0);
    // Three words fill limb 0 from googol[2] (low half) and googol[1], and limb 1 from googol[0].
    for (uint16_t i = 0; i < words; ++i) {
        const uint32_t w = googol[words - 1 - i];
        limbs[i / 2] |= mp_limb_t{w} << (32 * (i % 2));
    }
    return limbs;
}

void ten_power(mpz_t r, uint32_t e) { mpz_ui_pow_ui(r, 10, e); }

mp_size_t used_limbs(const Limbs& value) {
    mp_size_t n = static_cast<mp_size_t>(value.size());
    trim(value.data(), n);
    return n;
}

size_t get_str(mp_limb_t* value, mp_size_t used, unsigned char* digits) {
    return mpn_get_str(digits, 10, value, used);
}

std::string decimal_text(const Limbs& value) {
    Limbs copy = value;
    const mp_size_t used = used_limbs(copy);
    // mpn_get_str needs a nonzero top limb, which zero lacks.
    if (used == 0) return "0";
    std::string text(mpn_sizeinbase(copy.data(), used, 10) + 1, '\0');
    const size_t n = get_str(copy.data(), used, reinterpret_cast<unsigned char*>(text.data()));
    text.resize(n);
    for (char& d : text) d = static_cast<char>('0' + d);
    // mpn_get_str may give leading zeros.
    const size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? "0" : text.substr(first);
}

}  // namespace gmp_peer
