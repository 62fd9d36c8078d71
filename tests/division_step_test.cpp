// Every form of the division of two limbs by one, by the reciprocal and on the divider, against
// GMP.
#include "engine/limbs/division_step.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "support/oracle.h"

namespace {

using oracle::to_limbs;

// The parameter is a copy of the limb, so its address can stand for an array of one limb.
mpz_class from_limb(uint64_t v) { return oracle::from_limbs(&v, 1); }

// Every form of each way of dividing, whichever the kernels call in this build.
struct ReciprocalForm {
    // The step reads and replaces the remainder in rn, which is held shifted left by the
    // reciprocal's shift, while u goes in unshifted.
    const char* name;
    uint64_t (*step)(uint64_t& rn, uint64_t u, const fast::Reciprocal& d);
};
const ReciprocalForm RECIPROCAL_FORMS[] = {
    {"C++ on TwoLimbs", fast::portable_reciprocal_step<fast::TwoLimbs>},
#if defined(__SIZEOF_INT128__)
    {"C++ on the compiler's 128-bit type", fast::portable_reciprocal_step<fast::u128>},
#endif
#if defined(__x86_64__)
    {"x86-64", fast::x86_reciprocal_step},
#endif
};

struct DividerForm {
    const char* name;
    // Here r goes in and comes back unshifted, so it compares with GMP's remainder directly.
    uint64_t (*step)(uint64_t& r, uint64_t u, uint64_t d);
};
const DividerForm DIVIDER_FORMS[] = {
    {"C++ on TwoLimbs", fast::portable_hardware_step<fast::TwoLimbs>},
#if defined(__SIZEOF_INT128__)
    {"C++ on the compiler's 128-bit type", fast::portable_hardware_step<fast::u128>},
#endif
#if defined(__x86_64__)
    {"x86-64", fast::x86_hardware_step},
#endif
};

TEST(DivisionStep, EveryFormGivesTheQuotientAndRemainderForEveryDivisorLength) {
    std::mt19937_64 rng(77);
    for (unsigned bits = 1; bits <= 64; ++bits) {
        const uint64_t top = uint64_t{1} << (bits - 1);
        // The smallest, the largest and a random divisor of this length: for 3 bits 4, 7 and one
        // from 4 to 7; for 1 bit all three are 1.
        std::vector<uint64_t> divisors = {top, top | (top - 1), top | (rng() & (top - 1))};
        for (const uint64_t d : divisors) {
            const fast::Reciprocal recip = fast::make_reciprocal(d);
            for (int i = 0; i < 40; ++i) {
                // The remainder stays below d, so the quotient fits in one limb. Round 0 pairs d -
                // 1 with a u of all ones: the dividend is d 2^64 - 1, which gives the largest
                // quotient, 2^64 - 1, and the remainder d - 1.
                uint64_t r = i == 0 ? d - 1 : i == 1 ? 0 : rng() % d;
                const uint64_t u = i == 2 ? 0 : i < 4 ? ~uint64_t{0} : rng();
                // Low limb first, so the dividend is r 2^64 + u.
                const uint64_t dividend[2] = {u, r};
                const mpz_class n = oracle::from_limbs(dividend, 2);
                uint64_t q = 0;
                uint64_t rest = 0;
                to_limbs(n / from_limb(d), &q, 1);
                to_limbs(n % from_limb(d), &rest, 1);
                SCOPED_TRACE(::testing::Message() << d << " " << r << " " << u);
                for (const ReciprocalForm& form : RECIPROCAL_FORMS) {
                    // A fresh copy for each form, since the step overwrites it.
                    uint64_t rn = r << recip.shift;
                    EXPECT_EQ(form.step(rn, u, recip), q) << form.name;
                    EXPECT_EQ(fast::reciprocal_remainder(rn, recip), rest) << form.name;
                }
                for (const DividerForm& form : DIVIDER_FORMS) {
                    uint64_t rh = r;
                    EXPECT_EQ(form.step(rh, u, d), q) << form.name;
                    EXPECT_EQ(rh, rest) << form.name;
                }
            }
        }
    }
}

}  // namespace
