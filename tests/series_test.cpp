// The three series against an independent GMP evaluation of the same nested floors.
#include "engine/reference/series.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/runvars.h"
#include "engine/calcpi.h"
#include "engine/series.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

constexpr uint32_t kGuard = 0x5EA1AB1Eu;
constexpr uint32_t kLeftover = 0xA5A5A5A5u;

using oracle::ten_to;

// The four work buffers of one computation, owned by the test, each between two guard words.
// The sum and the scale start cleared, as the series needs them; the term and the power start
// with leftovers, as they do in the second and third series.
class OwnedBuffers {
public:
    enum Index { kSum, kTerm, kPower, kScale };

    explicit OwnedBuffers(uint32_t digits) {
        DIGITS = digits;
        CALCGOOGOLLEN();
        g_ = GOOGOLLEN;
        for (int i = 0; i < 4; ++i) {
            std::vector<uint32_t>& b = store_[i];
            b.assign(g_ + 2u, i == kTerm || i == kPower ? kLeftover : 0u);
            b.front() = kGuard;
            b.back() = kGuard;
        }
        work_buffers = {words(kSum), words(kTerm), words(kPower), words(kScale)};
    }

    uint32_t* words(Index i) { return store_[i].data() + 1; }
    mpz_class value(Index i) { return oracle::from_words(words(i), g_); }
    bool guards_intact() const {
        return std::all_of(store_.begin(), store_.end(), [](const std::vector<uint32_t>& b) {
            return b.front() == kGuard && b.back() == kGuard;
        });
    }
    uint16_t g() const { return g_; }

private:
    uint16_t g_ = 0;
    std::array<std::vector<uint32_t>, 4> store_;
};

struct SumCase {
    uint32_t digits;
    std::optional<uint32_t> excess_over_pi;  // sum - floor(pi * 10^(digits+1)), where known
};

void PrintTo(const SumCase& c, std::ostream* os) { *os << "DIGITS " << c.digits; }

std::vector<SumCase> sum_cases() {
    // clang-format off
    std::vector<SumCase> cases = {
        {5, {}},                     // G = 1, and the third set-up product needs a second word
        {8, {}}, {9, {}}, {10, {}},
        {15, {}},                    // the third set-up product needs G + 1 words
        {44, {}},                    // so do the second and the third
        {100, {}}, {1000, {}},
        {82267, {}},                 // the first series reaches the pair k = 16384
        {115076, {}},                // the second
        {155876, {}},                // and the third
        {157822, 70615},
    };
    // clang-format on
    // A seeded sample over the rest of the range (every count up to 2000 is run below). The raw
    // engine output is used so that the sample is the same with every standard library.
    std::mt19937 rng(20240611u);
    for (int i = 0; i < 2; ++i)
        cases.push_back({static_cast<uint32_t>(2001 + rng() % (157822 - 2001 + 1)), {}});
    return cases;
}

// The word-by-word series, the reference that the fast one is checked against, against GMP.
class SeriesSumByDigits : public testing::TestWithParam<SumCase> {};

TEST_P(SeriesSumByDigits, SumBufferHoldsTheNestedFloorsExactly) {
    const SumCase c = GetParam();
    OwnedBuffers b(c.digits);
    plain_series();
    const mpz_class sum = b.value(OwnedBuffers::kSum);
    EXPECT_TRUE(sum == oracle::series_sum(c.digits));
    EXPECT_TRUE(b.value(OwnedBuffers::kScale) == ten_to(c.digits + 1));
    EXPECT_TRUE(b.guards_intact());
    if (c.excess_over_pi) {
        const mpz_class excess = sum - oracle::pi_floor(c.digits + 1);
        EXPECT_EQ(excess.get_str(), std::to_string(*c.excess_over_pi));
    }
}

INSTANTIATE_TEST_SUITE_P(Digits, SeriesSumByDigits, testing::ValuesIn(sum_cases()),
                         [](const testing::TestParamInfo<SumCase>& info) {
                             return "D" + std::to_string(info.param.digits);
                         });

TEST(SeriesSum, EveryCountUpTo2000ExceedsPiByTheKnownMargin) {
    mpz_class least_excess = -1;
    mpz_class greatest_excess = -1;
    const sim::Installed host(2);
    for (uint32_t d = 5; d <= 2000; ++d) {
        OwnedBuffers b(d);
        RUVA();
        const mpz_class sum = b.value(OwnedBuffers::kSum);
        ASSERT_TRUE(sum == oracle::series_sum(d)) << "DIGITS " << d;
        ASSERT_TRUE(b.guards_intact()) << "DIGITS " << d;
        const mpz_class excess = sum - oracle::pi_floor(d + 1);
        if (least_excess < 0 || excess < least_excess) least_excess = excess;
        if (excess > greatest_excess) greatest_excess = excess;
    }
    EXPECT_EQ(least_excess.get_str(), "1793");
    EXPECT_EQ(greatest_excess.get_str(), "102387");
}

TEST(SeriesSum, SmallCountsGiveTheirKnownSums) {
    const struct {
        uint32_t digits;
        const char* sum;
    } cases[] = {
        {8, "3141646961"},
        {9, "31415980474"},
        {10, "314159293573"},
        {15, "31415926535916852"},
    };
    const sim::Installed host(2);
    for (const auto& c : cases) {
        OwnedBuffers b(c.digits);
        RUVA();
        EXPECT_EQ(b.value(OwnedBuffers::kSum).get_str(), c.sum) << "DIGITS " << c.digits;
    }
}

// The set-up product S * c * x against the G words of the buffers: the table's sizes that take
// the word held aside do need it; from 8 decimals on, the first sizes that do are 15 and 44.
TEST(SeriesSetUp, TableSizesNeedTheWordAboveTheBuffer) {
    const auto needs_spare = [](uint32_t digits, uint32_t cx) {
        const mpz_class product = ten_to(digits + 1) * cx;
        return mpz_sizeinbase(product.get_mpz_t(), 2) > 32 * size_t{oracle::words_for(digits)};
    };
    for (uint32_t d = 8; d < 15; ++d) EXPECT_FALSE(needs_spare(d, 20 * 239)) << d;
    for (uint32_t d = 8; d < 44; ++d) EXPECT_FALSE(needs_spare(d, 32 * 57)) << d;
    EXPECT_TRUE(needs_spare(5, 20 * 239));
    EXPECT_TRUE(needs_spare(15, 20 * 239));
    EXPECT_TRUE(needs_spare(44, 20 * 239));
    EXPECT_TRUE(needs_spare(44, 32 * 57));
    EXPECT_TRUE(needs_spare(157822, 20 * 239));
}

struct Series {
    uint8_t c;
    uint8_t x;
};
constexpr std::array<Series, 3> kSeries = {{{48, 18}, {32, 57}, {20, 239}}};

TEST(SeriesPairs, OracleRunsTheKnownNumberOfPairs) {
    const struct {
        uint32_t digits;
        std::array<uint32_t, 3> pairs;
    } rows[] = {
        {8, {2, 1, 1}},
        {100, {20, 14, 11}},
        {1000, {199, 142, 105}},
        {100000, {19916, 14238, 10511}},
        {157822, {31432, 22471, 16589}},
    };
    for (const auto& row : rows) {
        for (size_t s = 0; s < kSeries.size(); ++s) {
            EXPECT_EQ(oracle::pairs(row.digits, kSeries[s].c, kSeries[s].x), row.pairs[s])
                << "DIGITS " << row.digits << ", x = " << int{kSeries[s].x};
        }
    }
}

// The sizes in the sum table that straddle the pair k = 16384, from which the pair denominator
// no longer fits a word: one count has k = 16383 as its last pair, the next one k = 16384.
TEST(SeriesPairs, TableSizesStraddleTheTwoDivisionPairs) {
    const struct {
        uint32_t digits;
        size_t series;
    } firsts[] = {{82267, 0}, {115076, 1}, {155876, 2}};
    for (const auto& f : firsts) {
        const Series s = kSeries[f.series];
        EXPECT_EQ(oracle::pairs(f.digits - 1, s.c, s.x), 16384u) << "x = " << int{s.x};
        EXPECT_EQ(oracle::pairs(f.digits, s.c, s.x), 16385u) << "x = " << int{s.x};
    }
}

// A fold operation that counts its calls and remembers the shortest term it was given.
uint32_t folds = 0;
uint32_t shortest_fold = 0;
template <FoldOperation FOLD>
void counting_fold(GOOGOL target, const uint32_t* source, uint16_t n) {
    ++folds;
    shortest_fold = std::min<uint32_t>(shortest_fold, n);
    FOLD(target, source, n);
}

// Every pair with a non-zero term is folded once. At 408 decimals the last pair of the first
// series (k = 81) has a term of 0: it is computed, and skipped.
TEST(SeriesPairs, EachNonZeroTermIsFoldedOnce) {
    const struct {
        uint32_t digits;
        std::array<uint32_t, 3> folds;
    } rows[] = {
        {8, {2, 1, 1}},
        {100, {20, 14, 11}},
        {408, {81, 58, 43}},
        {1000, {199, 142, 105}},
    };
    const std::array<FoldOperation, 3> fold_ops = {
        counting_fold<ADDGOOGOL>, counting_fold<ADDGOOGOL>, counting_fold<SUBGOOGOL>};
    for (const auto& row : rows) {
        OwnedBuffers b(row.digits);
        INITGS();
        for (size_t s = 0; s < kSeries.size(); ++s) {
            folds = 0;
            shortest_fold = UINT32_MAX;
            ARCTAN(kSeries[s].c, kSeries[s].x, fold_ops[s], b.g());
            EXPECT_EQ(folds, row.folds[s])
                << "DIGITS " << row.digits << ", x = " << int{kSeries[s].x};
            EXPECT_GE(shortest_fold, 1u);
        }
        EXPECT_TRUE(b.value(OwnedBuffers::kSum) == oracle::series_sum(row.digits));
    }
    EXPECT_EQ(oracle::pairs(408, 48, 18), 82u);
}

}  // namespace
