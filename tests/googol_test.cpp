// GOOGOL arithmetic against the same operations done with GMP, on seeded random operands at
// several word counts and on a table of edge cases. Every buffer sits between guard words and
// every word the operation may not change holds a pattern, so a check of all cells shows both
// the result and any word written where it should not be.
#include "engine/reference/googol.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/runvars.h"
#include "support/oracle.h"

namespace {

// ---- Reference conversion, GMP only: index 0 is the most significant word.

size_t words_needed(const mpz_class& v) {
    return v == 0 ? 0 : (mpz_sizeinbase(v.get_mpz_t(), 2) + 31) / 32;
}

// v as exactly `count` words; v must fit.
std::vector<uint32_t> words_of(const mpz_class& v, size_t count) {
    return oracle::to_words(v, count);
}

mpz_class two_to(size_t bits) { return oracle::power_of(2, bits); }

// v mod 2^(32 * words).
mpz_class low_words(const mpz_class& v, size_t words) {
    mpz_class r;
    mpz_fdiv_r_2exp(r.get_mpz_t(), v.get_mpz_t(), 32 * words);
    return r;
}

// ---- A GOOGOL of G words between guard words, every cell first set to a distinct pattern.

constexpr size_t kGuard = 4;

class Buffer {
public:
    explicit Buffer(uint16_t g) : g_(g), cells_(g + 2 * kGuard) {
        for (size_t i = 0; i < cells_.size(); ++i) {
            cells_[i] = 0xC0DE0000u ^ static_cast<uint32_t>((i + 1) * 0x9E3779B9u);
        }
    }
    Buffer(uint16_t g, const std::vector<uint32_t>& words) : Buffer(g) {
        std::copy(words.begin(), words.end(), this->words());
    }

    uint32_t* words() { return cells_.data() + kGuard; }
    const uint32_t* words() const { return cells_.data() + kGuard; }
    uint32_t& operator[](int i) { return words()[i]; }
    uint16_t g() const { return g_; }
    const std::vector<uint32_t>& cells() const { return cells_; }

    // The value of the n least significant words.
    mpz_class value(uint16_t n) const { return oracle::from_words(words() + (g_ - n), n); }
    // The n least significant words set to v, which must fit them.
    void set_low(uint16_t n, const mpz_class& v) {
        const std::vector<uint32_t> w = words_of(v, n);
        std::copy(w.begin(), w.end(), words() + (g_ - n));
    }

private:
    uint16_t g_;
    std::vector<uint32_t> cells_;
};

::testing::AssertionResult same_cells(const Buffer& actual, const Buffer& expected) {
    const std::vector<uint32_t>& a = actual.cells();
    const std::vector<uint32_t>& e = expected.cells();
    size_t wrong = 0;
    std::ostringstream first;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == e[i]) continue;
        if (wrong++ == 0) {
            const long index = static_cast<long>(i) - static_cast<long>(kGuard);
            first << "word " << index;
            if (index < 0 || index >= actual.g()) first << " (outside the array)";
            first << std::hex << " is " << a[i] << "h, expected " << e[i] << "h";
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << first.str() << std::dec << "; " << wrong << " word(s) differ, G = " << actual.g();
}

// ---- Seeded operands. RUVA_TEST_SEED replaces the base seed; each case has its own seed.

uint64_t base_seed() {
    const char* text = std::getenv("RUVA_TEST_SEED");
    return text != nullptr ? std::strtoull(text, nullptr, 0) : 19920416u;
}

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

uint64_t case_seed(const std::string& what, uint16_t g, int index) {
    uint64_t s = mix(base_seed());
    for (char c : what) s = mix(s ^ static_cast<uint8_t>(c));
    return mix(s ^ (uint64_t{g} << 32) ^ static_cast<uint32_t>(index));
}

std::string describe(uint64_t seed, uint16_t g, int index) {
    return "case " + std::to_string(index) + " at G = " + std::to_string(g) + ", base seed " +
           std::to_string(base_seed()) + ", case seed " + std::to_string(seed);
}

class Operands {
public:
    explicit Operands(uint64_t seed) : rng_(seed) {}

    uint32_t uniform(uint32_t lo, uint32_t hi) {
        return std::uniform_int_distribution<uint32_t>(lo, hi)(rng_);
    }
    uint32_t pick(uint32_t count) { return uniform(0, count - 1); }
    uint32_t one_of(std::initializer_list<uint32_t> values) {
        return values.begin()[pick(static_cast<uint32_t>(values.size()))];
    }

    // A word, often one of those that make carries, borrows and trims.
    uint32_t word() {
        switch (pick(16)) {
            case 0:
            case 1:
                return 0;
            case 2:
            case 3:
                return 0xFFFFFFFFu;
            case 4:
                return one_of({1, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFEu});
            default:
                return uniform(0, 0xFFFFFFFFu);
        }
    }

    // A used length: 1 and G often, anything between otherwise.
    uint16_t used(uint16_t g) {
        switch (pick(4)) {
            case 0:
                return 1;
            case 1:
                return g;
            default:
                return static_cast<uint16_t>(uniform(1, g));
        }
    }

    uint32_t multiplier() {
        switch (pick(3)) {
            case 0:
                return one_of(
                    {0, 1, 2, 10, 1000000000u, 864, 4780, 3790197602u, 0x80000000u, 0xFFFFFFFFu});
            case 1:
                return uniform(1, 1000);
            default:
                return uniform(0, 0xFFFFFFFFu);
        }
    }

    uint32_t divisor() {
        switch (pick(3)) {
            case 0:
                return one_of({1, 2, 3, 10, 1000000000u, 104976, 3262808641u, 4294705155u, 65537,
                               65539, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu});
            case 1:
                return uniform(1, 1000);
            default:
                return uniform(1, 0xFFFFFFFFu);
        }
    }

    // A pair index: both sides of the change to two divisions, and the far end of the range.
    uint32_t pair_index() {
        switch (pick(4)) {
            case 0:
                return one_of({0, 1, 16382, 16383, 16384, 16385, 31431, (1u << 30) - 1});
            case 1:
                return uniform(0, 16383);
            case 2:
                return uniform(16384, 31431);
            default:
                return uniform(0, (1u << 30) - 1);
        }
    }

    // Random words in the n used words, now and then with zero words on top of them.
    void fill_used(Buffer& b, uint16_t n) {
        const uint16_t g = b.g();
        for (int i = g - n; i < g; ++i) b[i] = word();
        const uint32_t zeros = std::min<uint32_t>(n, one_of({0, 0, 0, 0, 1, 2, 3}));
        for (uint32_t i = 0; i < zeros; ++i) b[g - n + static_cast<int>(i)] = 0;
    }

private:
    std::mt19937_64 rng_;
};

// ---- Fixtures: GOOGOLLEN is set per test and put back afterwards.

class GoogolLength : public ::testing::Test {
protected:
    void SetUp() override { saved_ = GOOGOLLEN; }
    void TearDown() override { GOOGOLLEN = saved_; }

private:
    uint16_t saved_ = 0;
};

struct Size {
    uint16_t g;
    int cases;  // random cases per primitive at this size
};

void PrintTo(const Size& size, std::ostream* os) {
    *os << "G = " << size.g << ", " << size.cases << " cases";
}

class GoogolRandom : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        saved_ = GOOGOLLEN;
        GOOGOLLEN = GetParam().g;
    }
    void TearDown() override { GOOGOLLEN = saved_; }

    uint16_t g() const { return GetParam().g; }
    int cases() const { return GetParam().cases; }

private:
    uint16_t saved_ = 0;
};

// ---- ADDGOOGOL and SUBGOOGOL: the target's whole value changes by the source's n words.

struct Fold {
    const char* name;
    FoldOperation op;
    bool add;
    uint32_t passing_word;  // the word a carry (borrow) turns over and passes on
};

// Counts of what the random cases reached, so that a generator gone flat is noticed.
struct Reached {
    int carry_out = 0;     // a final carry or borrow
    int no_carry_out = 0;  // none
    int passed_on = 0;     // a carry or borrow that went past the word above
};

Reached run_fold_cases(const Fold& fold, uint16_t g, int cases) {
    Reached reached;
    for (int c = 0; c < cases; ++c) {
        const uint64_t seed = case_seed(fold.name, g, c);
        SCOPED_TRACE(describe(seed, g, c));
        Operands r(seed);
        const uint16_t n = r.used(g);
        Buffer target(g);
        Buffer source(g);
        for (int i = g - n; i < g; ++i) {
            target[i] = r.word();
            source[i] = r.word();
        }
        // The words above: random, or from the word above up a run of words that pass the
        // carry (borrow) on, then whatever comes.
        const int above = g - n;
        for (int i = 0; i < above; ++i) target[i] = r.word();
        if (above > 0 && r.pick(2) == 0) {
            const int run = std::min<int>(above, static_cast<int>(r.one_of({1, 1, 2, 3, 0})));
            const int length = run != 0 ? run : static_cast<int>(r.uniform(1, above));
            for (int i = above - 1; i >= above - length; --i) target[i] = fold.passing_word;
        }

        // The caller's guarantee: the whole result lies in 0 .. 2^(32G) - 1.
        const mpz_class limit = two_to(32 * size_t{g});
        if (fold.add) {
            if (n == g) {
                target[0] &= 0x7FFFFFFFu;
                source[0] &= 0x7FFFFFFFu;
            }
            if (target.value(g) + source.value(n) >= limit) target.set_low(n, 0);
        } else if (target.value(g) < source.value(n)) {
            source.set_low(n, source.value(n) % (target.value(g) + 1));
        }

        const mpz_class t = target.value(g);
        const mpz_class s = source.value(n);
        const mpz_class low = target.value(n);
        const bool carry_out = fold.add ? low + s >= two_to(32 * size_t{n}) : low < s;
        Buffer expected = target;
        expected.set_low(g, fold.add ? mpz_class(t + s) : mpz_class(t - s));
        const Buffer source_before = source;

        fold.op(target.words(), source.words(), n);

        EXPECT_TRUE(same_cells(target, expected)) << fold.name << " over n = " << n;
        EXPECT_TRUE(same_cells(source, source_before)) << "the source changed";
        if (::testing::Test::HasFailure()) return reached;
        ++(carry_out ? reached.carry_out : reached.no_carry_out);
        if (carry_out && above > 0 && expected[above - 1] == (fold.add ? 0 : 0xFFFFFFFFu)) {
            ++reached.passed_on;
        }
    }
    return reached;
}

// A carry out needs a word above (G >= 2); passing it on needs one more (G >= 3).
void expect_reached(const Reached& reached, uint16_t g) {
    EXPECT_GT(reached.no_carry_out, 0);
    if (g >= 2) {
        EXPECT_GT(reached.carry_out, 0);
    }
    if (g >= 3) {
        EXPECT_GT(reached.passed_on, 0);
    }
}

const Fold kAdd{"ADDGOOGOL", ADDGOOGOL, true, 0xFFFFFFFFu};
const Fold kSub{"SUBGOOGOL", SUBGOOGOL, false, 0};

TEST_P(GoogolRandom, AddMatchesGmp) {
    const Reached reached = run_fold_cases(kAdd, g(), cases());
    if (!HasFailure()) expect_reached(reached, g());
}

TEST_P(GoogolRandom, SubtractMatchesGmp) {
    const Reached reached = run_fold_cases(kSub, g(), cases());
    if (!HasFailure()) expect_reached(reached, g());
}

// ---- MULGOOGOL: the n words times the multiplier, the carry stored in the word above.

TEST_P(GoogolRandom, MultiplyMatchesGmp) {
    for (int c = 0; c < cases(); ++c) {
        const uint64_t seed = case_seed("MULGOOGOL", g(), c);
        SCOPED_TRACE(describe(seed, g(), c));
        Operands r(seed);
        const uint16_t n = r.used(g());
        Buffer value(g());
        r.fill_used(value, n);
        if (n < g() && r.pick(2) == 0) value[g() - n - 1] = r.one_of({0, 0xFFFFFFFFu});
        const uint32_t m = r.multiplier();
        const mpz_class limit = two_to(32 * size_t{n});
        // With n = G the caller guarantees that the product fits.
        if (n == g() && value.value(n) * m >= limit) {
            value.set_low(n, value.value(n) % ((limit - 1) / m + 1));
        }

        const mpz_class product = value.value(n) * m;
        const mpz_class carry = product >> (32 * n);
        Buffer expected = value;
        expected.set_low(n, low_words(product, n));
        if (carry != 0) expected[g() - n - 1] = static_cast<uint32_t>(carry.get_ui());

        const uint16_t used = MULGOOGOL(value.words(), n, m);

        ASSERT_EQ(used, carry != 0 ? n + 1 : n) << "n = " << n << ", multiplier " << m;
        ASSERT_TRUE(same_cells(value, expected)) << "n = " << n << ", multiplier " << m;
    }
}

// ---- DIVGOOGOL: quotient, remainder, and the used length trimmed by at most two words.

TEST_P(GoogolRandom, DivideMatchesGmp) {
    for (int c = 0; c < cases(); ++c) {
        const uint64_t seed = case_seed("DIVGOOGOL", g(), c);
        SCOPED_TRACE(describe(seed, g(), c));
        Operands r(seed);
        const uint16_t n = r.used(g());
        Buffer value(g());
        r.fill_used(value, n);
        const uint32_t d = r.divisor();
        if (r.pick(8) == 0) value.set_low(n, value.value(n) % d);  // a value below the divisor

        const mpz_class v = value.value(n);
        const mpz_class q = v / d;
        const auto used = static_cast<uint16_t>(
            std::max<long>(static_cast<long>(words_needed(q)), static_cast<long>(n) - 2));
        Buffer expected = value;
        expected.set_low(n, q);

        const Quotient result = DIVGOOGOL(value.words(), n, d);

        ASSERT_EQ(result.remainder, mpz_class(v % d).get_ui()) << "n = " << n << ", divisor " << d;
        ASSERT_EQ(result.used, used) << "n = " << n << ", divisor " << d;
        ASSERT_TRUE(same_cells(value, expected)) << "n = " << n << ", divisor " << d;
    }
}

// ---- DIVGOOGOL2: floor(value / ((4k+1)(4k+3))), in one division or two.

// The used length after a DIVGOOGOL whose quotient is q, from used length n.
long trimmed(const mpz_class& q, long n) {
    return std::max<long>(static_cast<long>(words_needed(q)), n - 2);
}

TEST_P(GoogolRandom, PairDivisionMatchesGmp) {
    for (int c = 0; c < cases(); ++c) {
        const uint64_t seed = case_seed("DIVGOOGOL2", g(), c);
        SCOPED_TRACE(describe(seed, g(), c));
        Operands r(seed);
        const uint16_t n = r.used(g());
        Buffer value(g());
        r.fill_used(value, n);
        const uint32_t k = r.pair_index();
        const mpz_class a = 4 * mpz_class(k) + 1;
        const mpz_class b = 4 * mpz_class(k) + 3;

        const mpz_class v = value.value(n);
        long used = 0;
        if (a * b < two_to(32)) {
            used = trimmed(v / (a * b), n);
        } else {
            const mpz_class first = v / b;
            used = trimmed(first, n);
            if (used != 0) used = trimmed(first / a, used);
        }
        Buffer expected = value;
        expected.set_low(n, v / (a * b));

        const uint16_t result = DIVGOOGOL2(value.words(), n, k);

        ASSERT_EQ(result, used) << "n = " << n << ", k = " << k;
        ASSERT_TRUE(same_cells(value, expected)) << "n = " << n << ", k = " << k;
    }
}

// ---- COPYGOOGOL: the n low words of the source replace those of the target.

TEST_P(GoogolRandom, CopyMatchesGmp) {
    for (int c = 0; c < cases(); ++c) {
        const uint64_t seed = case_seed("COPYGOOGOL", g(), c);
        SCOPED_TRACE(describe(seed, g(), c));
        Operands r(seed);
        const uint16_t n = r.used(g());
        Buffer target(g());
        Buffer source(g());
        for (int i = 0; i < g(); ++i) source[i] = r.word();
        const size_t bits = 32 * size_t{n};
        Buffer expected = target;
        expected.set_low(g(),
                         (target.value(g()) >> bits << bits) + low_words(source.value(g()), n));
        const Buffer source_before = source;

        COPYGOOGOL(target.words(), source.words(), n);

        ASSERT_TRUE(same_cells(target, expected)) << "n = " << n;
        ASSERT_TRUE(same_cells(source, source_before)) << "the source changed";
    }
}

// ---- The steps that the series also calls on their own.

TEST_P(GoogolRandom, DivisionStepTakesTheRemainderFromAbove) {
    for (int c = 0; c < cases(); ++c) {
        const uint64_t seed = case_seed("div_words", g(), c);
        SCOPED_TRACE(describe(seed, g(), c));
        Operands r(seed);
        const auto n = static_cast<uint16_t>(r.pick(8) == 0 ? 0 : r.used(g()));
        Buffer value(g());
        r.fill_used(value, n);
        const uint32_t d = r.divisor();
        const uint32_t carried = r.uniform(0, d - 1);

        const mpz_class v = (mpz_class(carried) << (32 * n)) + value.value(n);
        Buffer expected = value;
        expected.set_low(n, v / d);

        const uint32_t rest = div_words(value.words() + (g() - n), n, d, carried);

        ASSERT_EQ(rest, mpz_class(v % d).get_ui()) << "n = " << n << ", divisor " << d;
        ASSERT_TRUE(same_cells(value, expected)) << "n = " << n << ", divisor " << d;
    }
}

TEST_P(GoogolRandom, MultiplicationStepGivesTheCarryAndWritesNoMore) {
    for (int c = 0; c < cases(); ++c) {
        const uint64_t seed = case_seed("mul_words", g(), c);
        SCOPED_TRACE(describe(seed, g(), c));
        Operands r(seed);
        const uint16_t n = r.used(g());
        Buffer value(g());
        r.fill_used(value, n);
        const uint32_t m = r.multiplier();

        const mpz_class product = value.value(n) * m;
        Buffer expected = value;
        expected.set_low(n, low_words(product, n));

        const uint32_t carry = mul_words(value.words() + (g() - n), n, m);

        ASSERT_EQ(carry, mpz_class(product >> (32 * n)).get_ui()) << "n = " << n << ", m " << m;
        ASSERT_TRUE(same_cells(value, expected)) << "n = " << n << ", multiplier " << m;
    }
}

INSTANTIATE_TEST_SUITE_P(WordCounts, GoogolRandom,
                         ::testing::Values(Size{1, 3000}, Size{2, 3000}, Size{3, 3000},
                                           Size{300, 1000}, Size{16384, 100}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             std::string name = "G";
                             name += std::to_string(info.param.g);
                             return name;
                         });

// ---- POW10 over its whole domain.

TEST(Googol, PowerOfTenMatchesGmp) {
    for (uint8_t e = 1; e <= 8; ++e) {
        EXPECT_EQ(POW10(e), oracle::ten_to(e).get_ui()) << "e = " << int{e};
    }
}

// ---- Edge cases, with the whole array before and after (G is its size).

enum class Op { ADD, SUB, MUL, DIV, DIV2, COPY };

constexpr uint32_t F = 0xFFFFFFFFu;
constexpr uint32_t X = 0xDEADBEEFu;  // a word the operation must leave alone
constexpr int kNone = -1;

struct Edge {
    const char* what;
    Op op;
    uint16_t n;
    uint32_t argument;  // multiplier, divisor or pair index k
    std::vector<uint32_t> before;
    std::vector<uint32_t> source;  // for ADD, SUB and COPY
    std::vector<uint32_t> after;
    int used;  // the used length given, or kNone
    uint32_t remainder;
};

const std::vector<Edge> kEdges = {
    {"carry into FFFFFFFFh above: it becomes 0 and the word above it takes the carry",
     Op::ADD,
     1,
     0,
     {5, F, F},
     {X, X, 1},
     {6, 0, 0},
     kNone,
     0},
    {"a run of FFFFFFFFh words passes the carry up to the first other word",
     Op::ADD,
     2,
     0,
     {0x12345678, 0x7FFFFFFF, F, F, 0x80000000},
     {X, X, X, 0, 0x80000000},
     {0x12345678, 0x80000000, 0, 0, 0},
     kNone,
     0},
    {"a carry the word above absorbs goes no further",
     Op::ADD,
     1,
     0,
     {F, 5, F},
     {X, X, 1},
     {F, 6, 0},
     kNone,
     0},
    {"no final carry: the word above keeps FFFFFFFFh",
     Op::ADD,
     1,
     0,
     {7, F, 1},
     {X, X, 2},
     {7, F, 3},
     kNone,
     0},
    {"add with n = G changes only the G words", Op::ADD, 2, 0, {1, F}, {2, 1}, {4, 0}, kNone, 0},
    {"borrow from 0 above: it becomes FFFFFFFFh and the word above it lends",
     Op::SUB,
     1,
     0,
     {5, 0, 0},
     {X, X, 1},
     {4, F, F},
     kNone,
     0},
    {"a run of 0 words passes the borrow up to the first non-zero word",
     Op::SUB,
     2,
     0,
     {9, 1, 0, 0, 0},
     {X, X, X, 0, 1},
     {9, 0, F, F, F},
     kNone,
     0},
    {"no final borrow: the word above keeps 0",
     Op::SUB,
     1,
     0,
     {3, 0, 5},
     {X, X, 2},
     {3, 0, 3},
     kNone,
     0},
    {"subtract with n = G changes only the G words",
     Op::SUB,
     2,
     0,
     {4, 0},
     {1, 1},
     {2, F},
     kNone,
     0},
    {"multiply: the carry is stored in the word above, not added",
     Op::MUL,
     1,
     2,
     {X, 0x80000000},
     {},
     {1, 0},
     2,
     0},
    {"multiply by 1: no carry, the word above is left as it was",
     Op::MUL,
     1,
     1,
     {X, 0x80000000},
     {},
     {X, 0x80000000},
     1,
     0},
    {"divide: only two of the four zero words on top are trimmed",
     Op::DIV,
     5,
     3,
     {0, 0, 0, 0, 7},
     {},
     {0, 0, 0, 0, 2},
     3,
     1},
    {"divide a value below the divisor", Op::DIV, 1, 7, {X, 5}, {}, {X, 0}, 0, 5},
    {"divide by FFFFFFFFh", Op::DIV, 2, F, {1, 0}, {}, {0, 1}, 1, 1},
    {"k = 16383: one division by 4294705155 trims two words",
     Op::DIV2,
     5,
     16383,
     {0, 0, 0, 0x2, 0xFFF40013},
     {},
     {0, 0, 0, 0, 3},
     3,
     0},
    {"k = 16384: by 65539, then by 65537, each trimming two words",
     Op::DIV2,
     5,
     16384,
     {0, 0, 0, 0x3, 0x000C0013},
     {},
     {0, 0, 0, 0, 3},
     1,
     0},
    {"k = 16384 below 65539: the first quotient is 0",
     Op::DIV2,
     1,
     16384,
     {X, 65538},
     {},
     {X, 0},
     0,
     0},
    {"k = 16384, 2 * 65539: the second quotient is 0",
     Op::DIV2,
     1,
     16384,
     {X, 131078},
     {},
     {X, 0},
     0,
     0},
    {"copy: the words above the n keep their values",
     Op::COPY,
     2,
     0,
     {X, 1, 2},
     {7, 8, 9},
     {X, 8, 9},
     kNone,
     0},
};

TEST_F(GoogolLength, EdgeCases) {
    for (const Edge& edge : kEdges) {
        SCOPED_TRACE(edge.what);
        const auto g = static_cast<uint16_t>(edge.before.size());
        GOOGOLLEN = g;
        Buffer value(g, edge.before);
        Buffer source(g, edge.source);
        Buffer expected(g, edge.after);
        const Buffer source_before = source;
        int used = kNone;
        uint32_t remainder = 0;
        switch (edge.op) {
            case Op::ADD:
                ADDGOOGOL(value.words(), source.words(), edge.n);
                break;
            case Op::SUB:
                SUBGOOGOL(value.words(), source.words(), edge.n);
                break;
            case Op::MUL:
                used = MULGOOGOL(value.words(), edge.n, edge.argument);
                break;
            case Op::DIV: {
                const Quotient q = DIVGOOGOL(value.words(), edge.n, edge.argument);
                used = q.used;
                remainder = q.remainder;
                break;
            }
            case Op::DIV2:
                used = DIVGOOGOL2(value.words(), edge.n, edge.argument);
                break;
            case Op::COPY:
                COPYGOOGOL(value.words(), source.words(), edge.n);
                break;
        }
        EXPECT_TRUE(same_cells(value, expected));
        EXPECT_TRUE(same_cells(source, source_before));
        EXPECT_EQ(used, edge.used);
        EXPECT_EQ(remainder, edge.remainder);
    }
}

// ---- The caller's obligations are asserted in builds with assertions.

#ifndef NDEBUG
using GoogolContractDeathTest = GoogolLength;

TEST_F(GoogolContractDeathTest, BrokenObligationsStopTheProgram) {
    GOOGOLLEN = 2;
    Buffer full(2, {F, F});
    Buffer zero(2, {0, 0});
    Buffer one(2, {0, 1});
    EXPECT_DEATH(ADDGOOGOL(one.words(), one.words(), 0), "Assertion");
    EXPECT_DEATH(ADDGOOGOL(one.words(), one.words(), 3), "Assertion");
    EXPECT_DEATH(ADDGOOGOL(full.words(), one.words(), 2), "Assertion");  // carry with n = G
    EXPECT_DEATH(ADDGOOGOL(full.words(), one.words(), 1), "Assertion");  // carry past index 0
    EXPECT_DEATH(SUBGOOGOL(zero.words(), one.words(), 2), "Assertion");  // borrow with n = G
    EXPECT_DEATH(SUBGOOGOL(zero.words(), one.words(), 1), "Assertion");  // borrow past index 0
    EXPECT_DEATH(MULGOOGOL(full.words(), 2, 2), "Assertion");            // carry with n = G
    EXPECT_DEATH(MULGOOGOL(full.words(), 0, 2), "Assertion");
    EXPECT_DEATH(DIVGOOGOL(full.words(), 2, 0), "Assertion");
    EXPECT_DEATH(DIVGOOGOL(full.words(), 0, 3), "Assertion");
    EXPECT_DEATH(DIVGOOGOL2(full.words(), 2, 1u << 30), "Assertion");  // 4k+3 above 32 bits
    EXPECT_DEATH(COPYGOOGOL(zero.words(), full.words(), 3), "Assertion");
    EXPECT_DEATH(div_words(full.words(), 2, 7, 7), "Assertion");  // remainder not below divisor
    EXPECT_DEATH(POW10(0), "Assertion");
    EXPECT_DEATH(POW10(9), "Assertion");
}
#endif

}  // namespace
