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
// The division: q1 = floor(v / B^(k-1)), q3 = floor(q1 x / B^(k+1)). With the exact reciprocal
// q3 is the quotient or up to two less (Barrett); x, up to RECIPROCAL_SHORTFALL - 1 below it,
// takes away less than RECIPROCAL_SHORTFALL more, since q1 < B^(k+1). The remainder v - q3 p
// is then below (RECIPROCAL_SHORTFALL + 3) p: it is formed modulo B^(k+1), and p taken away
// while it is at least p.

namespace fast {

uint64_t divide_limbs(uint64_t* value, size_t n, uint64_t d) {
    uint64_t r = 0;
    for (size_t i = n; i-- > 0;) value[i] = hardware_step(r, value[i], d);
    return r;
}

void divide_schoolbook(uint64_t* q, uint64_t* u, size_t un, const uint64_t* d, size_t dn,
                       uint64_t* scratch) {
    assert(un >= dn && dn >= 1 && d[dn - 1] != 0);
    if (dn == 1) {
        uint64_t r = 0;
        for (size_t i = un; i-- > 0;) q[i] = hardware_step(r, u[i], d[0]);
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

void divide_barrett(uint64_t* q, uint64_t* r, const uint64_t* v, size_t vn, const uint64_t* p,
                    size_t k, const uint64_t* x, uint64_t* scratch, Multiply product) {
    assert(k >= 1 && p[k - 1] != 0 && vn <= 2 * k);
    std::fill(q, q + k + 1, 0);
    uint64_t* rem = scratch;  // k + 1 limbs
    uint64_t* rest = rem + k + 1;
    if (vn >= k) {
        const uint64_t* q1 = v + (k - 1);
        const size_t q1n = vn - (k - 1);
        const size_t xn = trimmed(x, k + 2);
        uint64_t* q2 = rest;  // xn + q1n limbs
        uint64_t* after = q2 + xn + q1n;
        if (xn >= q1n) {
            product(q2, x, xn, q1, q1n, after);
        } else {
            product(q2, q1, q1n, x, xn, after);
        }
        for (size_t i = k + 1; i < xn + q1n; ++i) {
            assert(i - (k + 1) < k + 1 || q2[i] == 0);
            if (i - (k + 1) < k + 1) q[i - (k + 1)] = q2[i];
        }
    }
    const size_t qn = trimmed(q, k + 1);
    const size_t low = std::min(vn, k + 1);
    std::copy(v, v + low, rem);
    std::fill(rem + low, rem + k + 1, 0);
    if (qn != 0) {
        uint64_t* t = rest;  // qn + k limbs
        if (qn >= k) {
            product(t, q, qn, p, k, t + qn + k);
        } else {
            product(t, p, k, q, qn, t + qn + k);
        }
        sub_n(rem, rem, t, k + 1);
    }
    [[maybe_unused]] uint64_t steps = 0;
    while (rem[k] != 0 || compare(rem, p, k) >= 0) {
        rem[k] -= sub_n(rem, rem, p, k);
        add_1(q, k + 1, 1);
        assert(++steps < RECIPROCAL_SHORTFALL + 3);
    }
    std::copy(rem, rem + k, r);
}

}  // namespace fast
