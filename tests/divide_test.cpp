// The divisions of limb arrays against GMP, with the values that put the correction steps to
// work.
#include "engine/limbs/divide.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "core/runvars.h"
#include "engine/conversion/by_halves.h"
#include "engine/googol_limbs.h"
#include "engine/limbs/arrays.h"
#include "engine/limbs/multiply.h"
#include "engine/reference/chop.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using oracle::ten_to;
using oracle::to_limbs;

using oracle::limbs_of;
// Divisors: powers of ten (as the conversion has them), all ones, a single top bit and random;
// of lengths on both sides of the change to Newton's iteration.
std::vector<mpz_class> divisors(std::mt19937_64& rng) {
    std::vector<mpz_class> d = {1, 3, ten_to(9), ten_to(18), ten_to(19), ten_to(27)};
    for (size_t k : {2, 3, 9, 10, 15, 16, 17, 31, 32, 33, 64, 100, 257, 1000}) {
        d.push_back(ten_to(static_cast<unsigned long>(k * 64 * 30103 / 100000)));
        d.push_back((mpz_class(1) << (64 * k)) - 1);
        d.push_back(mpz_class(1) << (64 * k - 1));
        std::vector<uint64_t> limbs(k);
        for (uint64_t& l : limbs) l = rng();
        d.push_back(oracle::from_limbs(limbs.data(), k));
    }
    return d;
}

TEST(DivideSchoolbook, GivesGmpsQuotientAndRemainder) {
    std::mt19937_64 rng(11);
    for (const mpz_class& d : divisors(rng)) {
        const size_t dn = limbs_of(d);
        for (size_t extra : {0, 1, 2, 7, 40}) {
            const size_t un = dn + extra;
            std::vector<uint64_t> u(un);
            for (uint64_t& l : u) l = rng();
            if (extra == 2) u = to_limbs((d << 128) - 1, un);  // every quotient limb all ones
            const mpz_class value = oracle::from_limbs(u.data(), un);
            SCOPED_TRACE(::testing::Message() << dn << " limbs by " << un);
            const std::vector<uint64_t> dl = to_limbs(d, dn);
            std::vector<uint64_t> q(un - dn + 1, 0x5A5A5A5A5A5A5A5Au);
            std::vector<uint64_t> scratch(fast::schoolbook_scratch(un, dn));
            fast::divide_schoolbook(q.data(), u.data(), un, dl.data(), dn, scratch.data());
            ASSERT_EQ(oracle::from_limbs(q.data(), q.size()), value / d);
            ASSERT_EQ(oracle::from_limbs(u.data(), un), value % d);
        }
    }
}

TEST(Reciprocal, FallsShortOfTheFloorByLessThanTheShortfall) {
    std::mt19937_64 rng(12);
    for (const mpz_class& d : divisors(rng)) {
        const size_t k = limbs_of(d);
        SCOPED_TRACE(::testing::Message() << k << " limbs");
        const std::vector<uint64_t> p = to_limbs(d, k);
        std::vector<uint64_t> x(k + 2, 0x5A5A5A5A5A5A5A5Au);
        std::vector<uint64_t> scratch(fast::reciprocal_scratch(k));
        fast::reciprocal(x.data(), p.data(), k, scratch.data());
        const mpz_class exact = (mpz_class(1) << (128 * k)) / d;
        const mpz_class got = oracle::from_limbs(x.data(), k + 2);
        ASSERT_LE(got, exact);
        ASSERT_LT(exact - got, static_cast<unsigned long>(fast::RECIPROCAL_SHORTFALL));
    }
}

// The blocks a division is taken in: one (Barrett's whole), two as the conversion has them, and
// the smallest and a few between, on both sides of the reciprocal from the divisor's top limbs.
std::vector<size_t> blocks_for(size_t k) {
    std::vector<size_t> h = {k, (k + 2) / 2, 1};
    for (size_t b : {size_t{2}, size_t{3}, k / 3 + 1, k - 2, k - 3}) {
        if (b >= 1 && b < k) h.push_back(b);
    }
    return h;
}

TEST(BlockReciprocal, FallsShortOfTheFloorByAtMostThree) {
    std::mt19937_64 rng(16);
    for (const mpz_class& d : divisors(rng)) {
        const size_t k = limbs_of(d);
        const std::vector<uint64_t> p = to_limbs(d, k);
        std::vector<uint64_t> scratch(fast::block_reciprocal_scratch(k));
        for (const size_t h : blocks_for(k)) {
            SCOPED_TRACE(::testing::Message() << k << " limbs, blocks of " << h);
            std::vector<uint64_t> x(h + 4, 0x5A5A5A5A5A5A5A5Au);
            fast::block_reciprocal(x.data() + 1, p.data(), k, h, scratch.data());
            const mpz_class exact = (mpz_class(1) << (64 * (k + h))) / d;
            const mpz_class got = oracle::from_limbs(x.data() + 1, h + 2);
            ASSERT_LE(got, exact);
            ASSERT_LE(exact - got, 3);
            ASSERT_EQ(x.front(), 0x5A5A5A5A5A5A5A5Au);
            ASSERT_EQ(x.back(), 0x5A5A5A5A5A5A5A5Au);
        }
    }
}

// Dividends at the ends of the range, where the quotient estimate is furthest off: 0, 1, p - 1,
// p, p^2 - 1, the largest below B^(2k), all ones below p^2, and random below p^2; in every shape
// of blocks, with the reciprocal as it comes and 3 below it (the most its contract allows), so
// that the correction steps run their most.
TEST(DivideBarrett, GivesGmpsQuotientAndRemainder) {
    std::mt19937_64 rng(13);
    for (const mpz_class& d : divisors(rng)) {
        const size_t k = limbs_of(d);
        const std::vector<uint64_t> p = to_limbs(d, k);
        std::vector<uint64_t> scratch(
            std::max(fast::block_reciprocal_scratch(k), fast::barrett_scratch(k)));
        std::vector<uint64_t> random(2 * k);
        for (uint64_t& l : random) l = rng();
        const mpz_class top = (mpz_class(1) << (128 * k)) - 1;
        const std::vector<mpz_class> values = {0,
                                               1,
                                               d - 1,
                                               d,
                                               d * d - 1,
                                               top,
                                               top / d * d,
                                               top / d * d - 1,
                                               oracle::from_limbs(random.data(), 2 * k) % (d * d)};
        for (const size_t h : blocks_for(k)) {
            std::vector<uint64_t> x(h + 2);
            fast::block_reciprocal(x.data(), p.data(), k, h, scratch.data());
            for (const uint64_t below : {0, 3}) {
                std::vector<uint64_t> xb = x;
                if (below != 0 && oracle::from_limbs(x.data(), h + 2) < 3) continue;
                fast::sub_1(xb.data(), h + 2, below);
                for (const mpz_class& v : values) {
                    SCOPED_TRACE(::testing::Message()
                                 << k << " limbs, blocks of " << h << ", reciprocal less " << below
                                 << ", value of " << mpz_sizeinbase(v.get_mpz_t(), 2) << " bits");
                    const size_t vn = std::min(2 * k, limbs_of(v));
                    const std::vector<uint64_t> vl = to_limbs(v, vn);
                    std::vector<uint64_t> q(k + 1, 1), r(k, 1);
                    fast::divide_barrett(q.data(), r.data(), vl.data(), vn, p.data(), k, xb.data(),
                                         h, scratch.data());
                    ASSERT_EQ(oracle::from_limbs(q.data(), k + 1), v / d);
                    ASSERT_EQ(oracle::from_limbs(r.data(), k), v % d);
                }
            }
        }
    }
}

}  // namespace
