// The fast series and the fast conversion: against the word-by-word primitives they stand in
// for, and against GMP; their kernels on their own against GMP.
#include "engine/series/fast_series.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/runvars.h"
#include "engine/calcpi.h"
#include "engine/conversion/by_halves.h"
#include "engine/conversion/choice.h"
#include "engine/conversion/division_sweeps.h"
#include "engine/reference/chop.h"
#include "engine/reference/series.h"
#include "engine/series.h"
#include "engine/series/scalar_kernel.h"
#include "engine/tuning.h"
#include "engine/working_memory.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using fast::u128;

mpz_class power_of(unsigned long base, unsigned long e) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), base, e);
    return r;
}

mpz_class from_limb(uint64_t v) { return oracle::from_limbs(&v, 1); }

mpz_class from_u128(u128 v) {
    const uint64_t limbs[2] = {static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64)};
    return oracle::from_limbs(limbs, 2);
}

// value into limbs[0, n), least significant first; value must fit.
void to_limbs(const mpz_class& value, uint64_t* limbs, size_t n) {
    std::fill(limbs, limbs + n, 0);
    size_t written = 0;
    mpz_export(limbs, &written, -1, sizeof(uint64_t), 0, 0, value.get_mpz_t());
    ASSERT_LE(written, n);
}

// Four cleared work buffers at a digit count, as CALCPI has them when the series starts, on a
// platform that gives the computation three threads.
struct Work {
    explicit Work(uint32_t digits) : host(3) {
        DIGITS = digits;
        CALCGOOGOLLEN();
        for (std::vector<uint32_t>* b : {&sum, &term, &power, &scale}) b->assign(GOOGOLLEN, 0);
        work_buffers = {sum.data(), term.data(), power.data(), scale.data()};
    }
    sim::Installed host;
    std::vector<uint32_t> sum, term, power, scale;
};

// The chunks of the sum as the word-by-word conversion gives them, and the fast one's.
struct Converted {
    std::vector<uint32_t> chunks;
    uint16_t top;
    std::vector<uint32_t> value;
};

using Chop = uint16_t (*)(uint16_t, uint16_t, GOOGOL, uint32_t*);

Converted convert(std::vector<uint32_t> value, uint16_t count, uint16_t n, Chop way) {
    Converted c{std::vector<uint32_t>(count, 0xDEADBEEFu), 0, {}};
    c.top = way(count, n, value.data(), c.chunks.data());
    c.value = std::move(value);
    return c;
}

// The conversions that must give what the word-by-word one gives: the program's choice, and
// each of the two it chooses from.
struct Way {
    const char* name;
    Chop chop;
};
uint16_t sweeps_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    return fast_chop(count, n, value, chunks);
}
constexpr Way FAST_WAYS[] = {
    {"CHOPGOOGOL", CHOPGOOGOL}, {"fast_chop", sweeps_chop}, {"radix_chop", radix_chop}};

// Each fast way of the conversion leaves the chunks, the top index and the words that the
// word-by-word conversion leaves on the same value.
void expect_fast_ways_as_plain(const std::vector<uint32_t>& value, uint16_t count, uint16_t n) {
    const Converted plain = convert(value, count, n, plain_chop);
    for (const Way& way : FAST_WAYS) {
        SCOPED_TRACE(way.name);
        const Converted fast_way = convert(value, count, n, way.chop);
        EXPECT_EQ(fast_way.top, plain.top);
        EXPECT_EQ(fast_way.chunks, plain.chunks);
        EXPECT_EQ(fast_way.value, plain.value);
    }
}

// --- the whole series --------------------------------------------------------------------------

class FastSeriesSum : public ::testing::TestWithParam<uint32_t> {};

// The sizes where the set-up product first needs a limb more (15 for x = 239, 73 for x = 57;
// again at 155876 and 157822), the pair denominator first passes a word in each series (82267,
// 115076, 155876), GOOGOLLEN reaches 16384 (157813) and the largest count; 82266, 115075 and
// 155875 stop one pair short of those.
TEST_P(FastSeriesSum, LeavesTheOracleSumTheScaleAndTheChunksOfThePlainConversion) {
    const uint32_t digits = GetParam();
    Work w(digits);
    RUVA();
    EXPECT_EQ(oracle::from_words(w.sum), oracle::series_sum(digits));
    EXPECT_EQ(oracle::from_words(w.scale), power_of(10, digits + 1));

    const auto count = static_cast<uint16_t>((digits + 8) / 9 + 1);
    const Converted plain = convert(w.sum, count, GOOGOLLEN, plain_chop);
    for (const Way& way : FAST_WAYS) {
        SCOPED_TRACE(way.name);
        const Converted fast_way = convert(w.sum, count, GOOGOLLEN, way.chop);
        EXPECT_EQ(fast_way.top, plain.top);
        EXPECT_EQ(fast_way.chunks, plain.chunks);
        EXPECT_EQ(fast_way.value, plain.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FastSeriesSum,
                         ::testing::Values(5u, 8u, 9u, 10u, 15u, 44u, 73u, 100u, 1000u, 7919u,
                                           82266u, 82267u, 115075u, 115076u, 155875u, 155876u,
                                           157813u, 157822u),
                         [](const auto& info) { return std::to_string(info.param); });

// The sum's words as CALCPI leaves them in the sum buffer, from the oracle.
std::vector<uint32_t> oracle_sum_words(uint32_t digits) {
    const mpz_class sum = oracle::series_sum(digits);
    std::vector<uint32_t> words(oracle::words_for(digits), 0);
    const size_t used = (mpz_sizeinbase(sum.get_mpz_t(), 2) + 31) / 32;
    EXPECT_LE(used, words.size());
    mpz_export(words.data() + words.size() - used, nullptr, 1, 4, 0, 0, sum.get_mpz_t());
    return words;
}

class ConversionsAtOutputSizes : public ::testing::TestWithParam<uint32_t> {};

// The conversion by halves, the division sweeps and the program's choice between them against
// the word-by-word conversion, on the sum of every size of the output and thread tests: the
// same chunks, top index and words, on three threads. The thread tests' sizes from 82267 on are
// those of FastSeriesSum above, which converts its sums all these ways too.
TEST_P(ConversionsAtOutputSizes, GiveThePlainConversionsChunks) {
    const uint32_t digits = GetParam();
    const sim::Installed host(3);
    const std::vector<uint32_t> sum = oracle_sum_words(digits);
    GOOGOLLEN = static_cast<uint16_t>(sum.size());
    expect_fast_ways_as_plain(sum, chunk_count(digits), GOOGOLLEN);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConversionsAtOutputSizes,
                         ::testing::Values(8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 48u,
                                           49u, 50u, 51u, 100u, 1000u, 1999u, 2000u, 4999u, 5999u,
                                           6000u, (fast::BY_HALVES_CHUNKS - 2) * CHUNK_DIGITS,
                                           (fast::BY_HALVES_CHUNKS - 2) * CHUNK_DIGITS + 1),
                         [](const auto& info) { return std::to_string(info.param); });

// Sweeps a task and limbs a block, each below and above the default, at the first pair past
// k = 16384 of the last series and at the largest count: the same sum and chunks as the default
// wavefront, which the sizes above check against GMP and the plain conversion.
TEST(Wavefronts, OfOtherShapesLeaveTheSameSumAndChunks) {
    const team::Wavefront shapes[] = {
        {1, 64}, {fast::MAX_SWEEPS_PER_TASK, 64}, {8, 5}, {8, 100000}};
    for (const uint32_t digits : {155876u, 157822u}) {
        Work w(digits);
        fast_series(w.sum.data(), w.scale.data(), fast::SERIES_WAVEFRONT);
        const auto count = static_cast<uint16_t>((digits + 8) / 9 + 1);
        const std::vector<uint32_t> sum = w.sum;
        const Converted usual = convert(w.sum, count, GOOGOLLEN, sweeps_chop);
        for (const team::Wavefront shape : shapes) {
            SCOPED_TRACE(testing::Message() << digits << " decimals, " << shape.sweeps_per_task
                                            << " sweeps a task, blocks of " << shape.block_limbs);
            Work again(digits);
            fast_series(again.sum.data(), again.scale.data(), shape);
            ASSERT_EQ(again.sum, sum);
            std::vector<uint32_t> chunks(count, 0xDEADBEEFu);
            EXPECT_EQ(fast_chop(count, GOOGOLLEN, again.sum.data(), chunks.data(), shape),
                      usual.top);
            EXPECT_EQ(chunks, usual.chunks);
            EXPECT_EQ(again.sum, usual.value);
        }
    }
}

TEST(FastSeries, LeavesTheSameWordsAsThePlainSeries) {
    std::mt19937 rng(20260);
    std::vector<uint32_t> sizes = {5,  6,  7,  8,  9,  10,  11,  12,  15,
                                   16, 17, 43, 44, 45, 100, 101, 1000};
    for (int i = 0; i < 12; ++i)
        sizes.push_back(std::uniform_int_distribution<uint32_t>(5, 12000)(rng));
    for (const uint32_t digits : sizes) {
        SCOPED_TRACE(digits);
        Work plain(digits);
        plain_series();
        const std::vector<uint32_t> plain_sum = plain.sum;
        const std::vector<uint32_t> plain_scale = plain.scale;
        Work fast_way(digits);
        RUVA();
        EXPECT_EQ(fast_way.sum, plain_sum);
        EXPECT_EQ(fast_way.scale, plain_scale);
    }
}

// --- the sweep of eight pairs ----------------------------------------------------------------

struct SweepCase {
    uint32_t x;
    uint32_t k;
    size_t n;
    const char* value;  // "random", "ones", "one", "below x^4", "d1 x^4", "below d1 x^4"
};

class Sweep : public ::testing::TestWithParam<SweepCase> {};

mpz_class sweep_power(const SweepCase& c, std::mt19937_64& rng) {
    const std::string v = c.value;
    const mpz_class x4 = power_of(c.x, 4);
    const uint64_t a = 4 * uint64_t{c.k + 1} + 1;
    const mpz_class d1x4 = x4 * from_limb(a * (a + 2));
    if (v == "ones") return (mpz_class(1) << (64 * c.n)) - 1;
    if (v == "one") return 1;
    if (v == "below x^4") return x4 - 1;
    if (v == "d1 x^4") return d1x4;
    if (v == "below d1 x^4") return d1x4 - 1;
    std::vector<uint64_t> limbs(c.n);
    for (uint64_t& l : limbs) l = rng();
    return oracle::from_limbs(limbs.data(), limbs.size());
}

// Both ways: added over a sum whose limbs just above the value are all ones, so that the
// carry goes up through them; taken away from a sum whose limbs there are zeros.
TEST_P(Sweep, FoldsItsTermsAndLeavesThePowerOfThePairAfterThem) {
    const SweepCase& c = GetParam();
    std::mt19937_64 rng(c.k * 131 + c.n * 7 + c.x);
    const mpz_class p = sweep_power(c, rng);
    const size_t n = std::max<size_t>(1, (mpz_sizeinbase(p.get_mpz_t(), 2) + 63) / 64);
    ASSERT_LE(n, c.n);
    const mpz_class x4 = power_of(c.x, 4);
    mpz_class terms = 0;
    mpz_class pj = p;
    for (uint32_t j = 0; j < fast::SWEEP_PAIRS; ++j) {
        const uint64_t a = 4 * uint64_t{c.k + j} + 1;
        const uint64_t b = a + 2;
        terms += pj * from_limb(b * c.x * c.x - a) / from_limb(a * b);
        pj /= x4;
    }
    const fast::SweepDivisors divisors = fast::sweep_divisors(c.k, c.x);
    const size_t limbs = n + fast::LIMB_PAD;
    for (const bool subtract : {false, true}) {
        SCOPED_TRACE(subtract ? "subtract" : "add");
        std::vector<uint64_t> low(n);
        for (uint64_t& l : low) l = rng();
        mpz_class start = oracle::from_limbs(low.data(), n);
        if (subtract) {
            start += mpz_class(1) << (64 * (n + 3));
        } else {
            start += ((mpz_class(1) << (64 * 3)) - 1) << (64 * n);
        }
        std::vector<uint64_t> sum(limbs);
        to_limbs(start, sum.data(), limbs);
        std::vector<uint64_t> power(n + fast::STAGES + 2, 0x5A5A5A5A5A5A5A5Au);
        to_limbs(p, power.data(), n);

        fast::sweep_pairs(sum.data(), limbs, power.data(), n, divisors, subtract);

        const mpz_class want = subtract ? mpz_class(start - terms) : mpz_class(start + terms);
        EXPECT_EQ(oracle::from_limbs(sum.data(), limbs), want);
        // The stages above write zeros over the limbs above the power, and nothing higher.
        const size_t written = n + fast::STAGES - 1;
        EXPECT_EQ(oracle::from_limbs(power.data(), written), pj);
        for (size_t i = written; i < power.size(); ++i) EXPECT_EQ(power[i], 0x5A5A5A5A5A5A5A5Au);
    }
}

// k up to the last sweep of each series at 157822 decimals; for x = 239 from about k = 13300
// on the divisor x^4 d_(k+1) has its top bit set.
INSTANTIATE_TEST_SUITE_P(
    Operands, Sweep,
    ::testing::Values(SweepCase{18, 0, 1, "one"}, SweepCase{18, 0, 1, "below x^4"},
                      SweepCase{18, 0, 1, "random"}, SweepCase{18, 0, 2, "ones"},
                      SweepCase{18, 5, 3, "d1 x^4"}, SweepCase{18, 5, 3, "below d1 x^4"},
                      SweepCase{18, 16380, 17, "random"}, SweepCase{18, 31428, 8192, "random"},
                      SweepCase{57, 0, 1, "below x^4"}, SweepCase{57, 22468, 2, "ones"},
                      SweepCase{57, 100, 8192, "random"}, SweepCase{57, 9, 1, "below d1 x^4"},
                      SweepCase{239, 0, 1, "one"}, SweepCase{239, 0, 8192, "ones"},
                      SweepCase{239, 15000, 3, "d1 x^4"}, SweepCase{239, 15000, 5, "random"},
                      SweepCase{239, 16586, 2, "below d1 x^4"},
                      SweepCase{239, 16586, 8192, "random"}),
    [](const auto& info) {
        std::ostringstream name;
        name << "x" << info.param.x << "_k" << info.param.k << "_n" << info.param.n << "_";
        for (const char* ch = info.param.value; *ch != 0; ++ch) {
            name << (std::isalnum(static_cast<unsigned char>(*ch)) != 0 ? *ch : '_');
        }
        return name.str();
    });

// --- the division steps and the two-limb type ---------------------------------------------------

// Every form of each way of dividing, whichever the kernels call in this build.
struct ReciprocalForm {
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
        std::vector<uint64_t> divisors = {top, top | (top - 1), top | (rng() & (top - 1))};
        for (const uint64_t d : divisors) {
            const fast::Reciprocal recip = fast::make_reciprocal(d);
            for (int i = 0; i < 40; ++i) {
                uint64_t r = i == 0 ? d - 1 : i == 1 ? 0 : rng() % d;
                const uint64_t u = i == 2 ? 0 : i < 4 ? ~uint64_t{0} : rng();
                const uint64_t dividend[2] = {u, r};
                const mpz_class n = oracle::from_limbs(dividend, 2);
                uint64_t q = 0;
                uint64_t rest = 0;
                to_limbs(n / from_limb(d), &q, 1);
                to_limbs(n % from_limb(d), &rest, 1);
                SCOPED_TRACE(::testing::Message() << d << " " << r << " " << u);
                for (const ReciprocalForm& form : RECIPROCAL_FORMS) {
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

// Each operation modulo 2^128 on edge and random limbs, and the order; the division by a limb as
// well with a quotient wider than a limb.
TEST(TwoLimbs, AddsMultipliesShiftsAndDividesAsGmpDoes) {
    std::mt19937_64 rng(128);
    std::vector<uint64_t> limbs = {0,           1, 2, 0xFFFFFFFFu, 0x100000000u, uint64_t{1} << 63,
                                   ~uint64_t{0}};
    for (int i = 0; i < 8; ++i) limbs.push_back(rng() >> (i * 8));
    const mpz_class wrap = mpz_class(1) << 128;
    const auto of = [](fast::TwoLimbs v) {
        const uint64_t l[2] = {v.lo, v.hi};
        return oracle::from_limbs(l, 2);
    };
    for (const uint64_t hi : limbs) {
        for (const uint64_t lo : limbs) {
            const fast::TwoLimbs x{hi, lo};
            const mpz_class big_x = of(x);
            for (const uint64_t m : limbs) {
                SCOPED_TRACE(::testing::Message() << hi << " " << lo << " " << m);
                const fast::TwoLimbs y{lo, m};
                const mpz_class big_y = of(y);
                EXPECT_EQ(of(fast::multiply_limbs(lo, m)), from_limb(lo) * from_limb(m));
                EXPECT_EQ(of(x + y), mpz_class((big_x + big_y) % wrap));
                EXPECT_EQ(of(x - y), mpz_class((big_x - big_y + wrap) % wrap));
                fast::TwoLimbs less = x;
                EXPECT_EQ(of(--less), mpz_class((big_x - 1 + wrap) % wrap));
                EXPECT_EQ(x < y, big_x < big_y);
                EXPECT_EQ(x == y, big_x == big_y);
                EXPECT_EQ(of(x * y), mpz_class((big_x * big_y) % wrap));
                EXPECT_EQ(of(x | y), mpz_class(big_x | big_y));
                if (m != 0) {
                    EXPECT_EQ(of(x / m), mpz_class(big_x / from_limb(m)));
                    EXPECT_EQ(from_limb(x % m), mpz_class(big_x % from_limb(m)));
                }
            }
            for (const int s : {0, 1, 26, 32, 63, 64, 65, 127}) {
                EXPECT_EQ(of(x << s), mpz_class((big_x << s) % wrap)) << s;
                EXPECT_EQ(of(x >> s), mpz_class(big_x >> s)) << s;
            }
        }
    }
}

// --- the conversion ----------------------------------------------------------------------------

TEST(ChopSweep, GivesFourBase10To27DigitsAndTheQuotient) {
    std::mt19937_64 rng(1992);
    const mpz_class b27 = power_of(10, 27);
    std::vector<mpz_class> values = {0,
                                     1,
                                     b27 - 1,
                                     b27,
                                     b27 * b27,
                                     power_of(10, 108) - 1,
                                     power_of(10, 108),
                                     (mpz_class(1) << 128) - 1};
    for (const size_t n : {1, 2, 3, 7, 8192}) {
        std::vector<uint64_t> limbs(n);
        for (uint64_t& l : limbs) l = rng();
        values.push_back(oracle::from_limbs(limbs.data(), n));
    }
    for (const mpz_class& v : values) {
        SCOPED_TRACE(v.get_str().substr(0, 40));
        const size_t n = std::max<size_t>(1, (mpz_sizeinbase(v.get_mpz_t(), 2) + 63) / 64);
        std::vector<uint64_t> limbs(n + fast::CHOP_STAGES + 2, 0x5A5A5A5A5A5A5A5Au);
        to_limbs(v, limbs.data(), n);
        u128 digits[fast::CHOP_STAGES];

        fast::chop_sweep(limbs.data(), n, digits);

        mpz_class rest = v;
        for (const u128 d : digits) {
            EXPECT_EQ(from_u128(d), mpz_class(rest % b27));
            rest /= b27;
        }
        const size_t written = n + fast::CHOP_STAGES - 1;
        EXPECT_EQ(oracle::from_limbs(limbs.data(), written), rest);
        for (size_t i = written; i < limbs.size(); ++i) EXPECT_EQ(limbs[i], 0x5A5A5A5A5A5A5A5Au);
    }
}

// GOOGOLs of many widths with garbage above the used length and up to two zero words on top of
// the used words, the most the division loop trims in one division (with two, a small top word
// leaves a zero word on top after the first division); the value 0 among them, on four threads.
TEST(FastChop, GivesTheSameChunksTopIndexAndWordsAsThePlainConversion) {
    const sim::Installed host(4);
    std::mt19937_64 rng(314);
    const auto pick = [&](uint64_t lo, uint64_t hi) {
        return std::uniform_int_distribution<uint64_t>(lo, hi)(rng);
    };
    for (int i = 0; i < 400; ++i) {
        const auto g = static_cast<uint16_t>(i < 8 ? i + 1 : i == 399 ? 16384 : pick(1, 400));
        const auto n = static_cast<uint16_t>(i % 3 == 0 ? g : pick(1, g));
        const auto zeros =
            static_cast<uint16_t>(std::min<uint64_t>(n, i % 7 == 0 && n <= 2 ? n : pick(0, 2)));
        GOOGOLLEN = g;
        std::vector<uint32_t> value(g);
        for (uint32_t& w : value) w = static_cast<uint32_t>(rng());
        for (uint16_t j = 0; j < n; ++j) {
            uint32_t& w = value[g - n + j];
            if (j < zeros) {
                w = 0;
            } else if (i % 5 == 0) {
                w = 0xFFFFFFFFu;
            } else if (i % 11 == 0) {
                w = (j - zeros) % 2 == 0 ? 0xFFFFFFFFu
                                         : 0u;  // the top word below the zeros is not 0
            }
        }
        SCOPED_TRACE(::testing::Message() << "G " << g << " n " << n << " zeros " << zeros);
        const auto count = static_cast<uint16_t>(std::min<uint64_t>(2 * uint64_t{n} + 4, 65535));
        expect_fast_ways_as_plain(value, count, n);
        if (HasFailure()) return;  // the first value that differs says enough
    }
}

}  // namespace
