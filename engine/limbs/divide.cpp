#include "engine/limbs/divide.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "engine/limbs/arrays.h"
#include "engine/limbs/division_step.h"
#include "engine/limbs/multiply.h"

// The reciprocal, from below. Write y = B^(2k) / p (a real number) and take the top h limbs ph
// of p, h = ceil((k + 5) / 2). Their reciprocal xh <= B^(2h) / ph exceeds B^(k+h) / p by less
// than B^2 (ph <= p / B^(k-h) < ph + 1 and ph >= B^(h-1)), so x0 = xh - B^2 lies below it, and
// x0 B^(k-h) below y, by less than B^(k-h) (B^2 + RECIPROCAL_SHORTFALL). One step of Newton's
// iteration, x1 = x0 + x0 (B^(2k) - p x0) / B^(2k), gives y - (y - x0)^2 / y, still below y,
// and y - x1 < B^(k-2h) (B^2 + 4)^2 < 1 before the floors, of which there are two. With
// e = B^(k+h) - p x0 (between 0 and B^(k+3)):
//     x1 = x0 B^(k-h) + x0 e / B^(2h),
// where e is cut to its limbs from h - 1 up, which loses less than one more.
//
// The division, a block of len <= h quotient limbs at a time from the top, each the quotient of
// a u < p B^len by p (the remainder so far and the next len limbs of v): with the exact
// reciprocal m = floor(B^(k+len) / p), q1 = floor(u / B^(k-1)) < B^(len+1) and m <= B^(len+1),
// q3 = floor(q1 m / B^(len+1)) is the quotient or up to two less (Barrett: (q1 + 1)(m + 1)
// exceeds u B^(len+1) / p by less than 2 B^(len+1)). x's top limbs, up to 3 below m, take away
// less than 3 more, so that q3 is the quotient less at most 5. The remainder u - q3 p is then
// below BARRETT_STEPS p: it is formed modulo B^(k+1), and p taken away while it is at least p. A
// single block (h = k) is Barrett's division; two of half the size need a reciprocal of half the
// size.

namespace fast {

void divide_schoolbook(uint64_t* q, uint64_t* u, size_t un, const uint64_t* d, size_t dn,
                       uint64_t* scratch) {
    assert(un >= dn && dn >= 1 && d[dn - 1] != 0);
    if (dn == 1) {
        const uint64_t r = divide_1(q, u, un, d[0]);
        std::fill(u, u + un, 0);
        u[0] = r;
        return;
    }
    // Both shifted so that the divisor's top bit is set: the estimate of each quotient limb from
    // the top limbs is then at most two too large.
    const auto shift = static_cast<unsigned>(std::countl_zero(d[dn - 1]));
    uint64_t* dv = scratch;
    uint64_t* w = scratch + dn;
    const auto shifted = [shift](const uint64_t* a, size_t i) {
        const uint64_t below = i > 0 && shift != 0 ? a[i - 1] >> (64 - shift) : 0;
        return (a[i] << shift) | below;
    };
    for (size_t i = 0; i < dn; ++i) dv[i] = shifted(d, i);
    for (size_t i = 0; i < un; ++i) w[i] = shifted(u, i);
    w[un] = shift != 0 ? u[un - 1] >> (64 - shift) : 0;
    const uint64_t top = dv[dn - 1];
    const uint64_t next = dv[dn - 2];
    for (size_t j = un - dn + 1; j-- > 0;) {
        const u128 numerator = (u128{w[j + dn]} << 64) | w[j + dn - 1];
        u128 qhat = numerator / top;
        u128 rhat = numerator - qhat * top;
        while ((qhat >> 64) != 0 || qhat * next > ((rhat << 64) | w[j + dn - 2])) {
            --qhat;
            rhat += top;
            if ((rhat >> 64) != 0) break;
        }
        auto qj = static_cast<uint64_t>(qhat);
        const uint64_t borrow = submul_1(w + j, dv, dn, qj);
        const uint64_t above = w[j + dn];
        w[j + dn] = above - borrow;
        if (above < borrow) {
            --qj;
            w[j + dn] += add_n(w + j, w + j, dv, dn);
        }
        q[j] = qj;
    }
    for (size_t i = 0; i < dn; ++i) {
        const uint64_t up = shift != 0 ? w[i + 1] << (64 - shift) : 0;
        u[i] = (w[i] >> shift) | up;
    }
    std::fill(u + dn, u + un, 0);
}

void reciprocal(uint64_t* x, const uint64_t* p, size_t k, uint64_t* scratch, Multiply product) {
    assert(k >= 1 && p[k - 1] != 0);
    if (k < NEWTON_LIMBS) {
        uint64_t* u = scratch;
        std::fill(u, u + 2 * k, 0);
        u[2 * k] = 1;
        divide_schoolbook(x, u, 2 * k + 1, p, k, u + 2 * k + 1);
        return;
    }
    const size_t h = (k + 6) / 2;
    static_assert(NEWTON_LIMBS >= 10, "h + 2 <= k and h >= 3");
    uint64_t* x0 = scratch;  // h + 2 limbs
    reciprocal(x0, p + (k - h), h, x0 + h + 2, product);
    [[maybe_unused]] const uint64_t short_of = sub_1(x0 + 2, h, 1);
    assert(short_of == 0);
    uint64_t* px = x0 + h + 2;  // k + h + 2 limbs
    uint64_t* c = px + k + h + 2;
    uint64_t* rest = c + k + 6;
    product(px, p, k, x0, h + 2, rest);
    // e = -p x0 modulo B^(k+3), in place over px.
    uint64_t* e = px;
    for (size_t i = 0; i < k + 3; ++i) e[i] = ~e[i];
    add_1(e, k + 3, 1);
    const uint64_t* cut = e + (h - 1);  // k - h + 4 limbs
    const size_t cut_limbs = k - h + 4;
    if (cut_limbs >= h + 2) {
        product(c, cut, cut_limbs, x0, h + 2, rest);
    } else {
        product(c, x0, h + 2, cut, cut_limbs, rest);
    }
    std::fill(x, x + (k - h), 0);
    std::copy(x0, x0 + h + 2, x + (k - h));
    const uint64_t* correction = c + (h + 1);  // k - h + 5 limbs
    const uint64_t carry = add_n(x, x, correction, k - h + 5);
    [[maybe_unused]] const uint64_t out = add_1(x + (k - h + 5), h - 3, carry);
    assert(out == 0);
}

void block_reciprocal(uint64_t* x, const uint64_t* p, size_t k, size_t h, uint64_t* scratch,
                      Multiply product) {
    assert(h >= 1 && h <= k && p[k - 1] != 0);
    uint64_t* y = scratch;
    if (h + 2 >= k) {
        // floor(B^(2k) / p) less at most 3, then its limbs from k - h up: less at most 3 when
        // h = k, 1 otherwise.
        reciprocal(y, p, k, y + k + 2, product);
        std::copy(y + (k - h), y + (k + 2), x);
        return;
    }
    // From the top t = h + 2 limbs pt of p: B^(k+h) / p lies between B^(h+t) / pt - 1 and
    // B^(h+t) / pt (pt <= p / B^(k-t) < pt + 1, pt >= B^(t-1)), and so does floor(y / B^2) - 1
    // for y = floor(B^(2t) / pt) less at most 3, to within 3 below.
    const size_t t = h + 2;
    reciprocal(y, p + (k - t), t, y + t + 2, product);
    std::copy(y + 2, y + (t + 2), x);
    [[maybe_unused]] const uint64_t short_of = sub_1(x, h + 2, 1);
    assert(short_of == 0);
}

void divide_barrett(uint64_t* q, uint64_t* r, const uint64_t* v, size_t vn, const uint64_t* p,
                    size_t k, const uint64_t* x, size_t h, uint64_t* scratch, Multiply product) {
    assert(k >= 1 && p[k - 1] != 0 && vn <= 2 * k && h >= 1 && h <= k);
    std::fill(q, q + k + 1, 0);
    if (vn < k) {
        std::copy(v, v + vn, r);
        std::fill(r + vn, r + k, 0);
        return;
    }
    uint64_t* w = scratch;  // the dividend, then the remainder as it comes down: vn + 1 limbs
    uint64_t* estimate = w + vn + 1;         // 2h + 3 limbs
    uint64_t* taken = estimate + 2 * h + 3;  // k + h + 2 limbs
    uint64_t* rest = taken + k + h + 2;
    std::copy(v, v + vn, w);
    w[vn] = 0;
    const size_t qn = vn - k + 1;
    const size_t blocks = (qn + h - 1) / h;
    for (size_t b = blocks; b-- > 0;) {
        const size_t lo = b * h;
        const size_t len = std::min(h, qn - lo);
        uint64_t* u = w + lo;  // k + len limbs, below p B^len
        const uint64_t* top = u + (k - 1);
        const uint64_t* xl = x + (h - len);  // len + 2 limbs
        product(estimate, xl, len + 2, top, len + 1, rest);
        uint64_t* qb = estimate + (len + 1);  // len + 2 limbs, the last two 0
        const size_t qbn = trimmed(qb, len + 2);
        assert(qbn <= len);
        if (qbn != 0) {
            if (qbn <= k) {
                product(taken, p, k, qb, qbn, rest);
            } else {
                product(taken, qb, qbn, p, k, rest);
            }
            sub_n(u, u, taken, k + 1);
        }
        [[maybe_unused]] uint64_t steps = 0;
        while (u[k] != 0 || compare(u, p, k) >= 0) {
            u[k] -= sub_n(u, u, p, k);
            add_1(qb, len + 2, 1);
            assert(++steps <= BARRETT_STEPS);
        }
        std::copy(qb, qb + len, q + lo);
        std::fill(u + k, u + k + len, 0);
    }
    std::copy(w, w + k, r);
}

}  // namespace fast
