// The radix conversion and the digit text, over the simulated platform, against the GMP oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/runvars.h"
#include "engine/conversion/choice.h"
#include "support/console_text.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using expected::kConvert;
using expected::kDone;
using expected::kDurationHeader;
using expected::kNoMemory;
using expected::kPromptEnd;
using expected::screen_digits;

std::string expected_text(uint32_t digits) {
    return oracle::digit_text(oracle::series_sum(digits));
}

std::vector<uint32_t> base_billion(mpz_class value) {
    std::vector<uint32_t> chunks;
    while (value != 0) {
        chunks.insert(chunks.begin(),
                      static_cast<uint32_t>(mpz_class(value % 1000000000).get_ui()));
        value /= 1000000000;
    }
    return chunks;
}

// The writes a run makes, counted from the layout alone: one for " 3.", then for every call of
// the layout writer one per group boundary it crosses (digits and separator) and one for the
// rest; a zero-byte write opens every chunk whose preceding decimals fill whole groups.
struct WriteTally {
    size_t total;
    size_t zero_bytes;
};

WriteTally tally_writes(uint32_t digits) {
    const uint32_t decimals = digits + 1;
    const uint32_t top_written = (digits + 1) % 9;  // the top chunk's digits behind its 3
    const uint32_t chunks_after_top = (decimals - top_written) / 9;
    const uint32_t groups = (decimals + 4) / 5;
    WriteTally t{1 + (top_written > 0 ? 1u : 0u) + chunks_after_top + 2 * (groups - 1), 0};
    for (uint32_t j = 0; j < chunks_after_top; ++j) {
        const uint32_t before = top_written + 9 * j;
        if (before > 0 && before % 5 == 0) ++t.zero_bytes;
    }
    return t;
}

WriteTally tally_recorded(const std::vector<uint16_t>& counts) {
    return {counts.size(), static_cast<size_t>(std::count(counts.begin(), counts.end(), 0))};
}

// --- the conversion ----------------------------------------------------------------------------

struct ChopCase {
    uint32_t digits;
    uint16_t top;
    std::vector<uint32_t> leading;  // the known chunks from the top index on
};

class Chop : public ::testing::TestWithParam<ChopCase> {};

TEST_P(Chop, DividesTheSumIntoChunksFromTheLastIndexUpToTheTop) {
    const ChopCase& c = GetParam();
    const mpz_class sum = oracle::series_sum(c.digits);
    GOOGOLLEN = static_cast<uint16_t>(oracle::words_for(c.digits));
    std::vector<uint32_t> value = oracle::to_words(sum, GOOGOLLEN);
    const auto count = static_cast<uint16_t>((c.digits + 8) / 9 + 1);
    std::vector<uint32_t> chunks(count, 0xDEADBEEFu);
    const sim::Installed host(4);

    const uint16_t top = CHOPGOOGOL(count, GOOGOLLEN, value.data(), chunks.data());

    EXPECT_EQ(top, c.top);
    const std::vector<uint32_t> stored(chunks.begin() + top, chunks.end());
    EXPECT_EQ(stored, base_billion(sum));
    ASSERT_GE(stored.size(), c.leading.size());
    EXPECT_EQ(std::vector<uint32_t>(stored.begin(), stored.begin() + c.leading.size()), c.leading);
    for (uint16_t i = 0; i < top; ++i) EXPECT_EQ(chunks[i], 0xDEADBEEFu) << "index " << i;
    EXPECT_TRUE(std::all_of(value.begin(), value.end(), [](uint32_t w) { return w == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Sums, Chop,
                         ::testing::Values(ChopCase{8, 0, {3, 141646961}},
                                           ChopCase{9, 0, {31, 415980474}},
                                           ChopCase{10, 1, {314, 159293573}},
                                           ChopCase{13, 1, {314159, 265397377}},
                                           ChopCase{16, 1, {314159265}}, ChopCase{17, 0, {3}},
                                           ChopCase{18, 0, {31}}, ChopCase{1000, 1, {314}}),
                         [](const auto& info) { return std::to_string(info.param.digits); });

// --- the digit text of whole runs -------------------------------------------------------------

struct TextCase {
    uint32_t digits;
    size_t bytes;
};

class DigitText : public ::testing::TestWithParam<TextCase> {};

// The same bytes in a file and on the screen, where they stand between the conversion line and
// the duration header.
TEST_P(DigitText, IsTheSameInAFileAndOnTheScreen) {
    const TextCase& c = GetParam();
    const std::string count = std::to_string(c.digits);
    const std::string expected = expected_text(c.digits);
    ASSERT_EQ(expected.size(), c.bytes);

    sim::Run file = sim::run_words({count, "pi.txt"});
    ASSERT_EQ(file.exit_code, 0);
    EXPECT_EQ(file.platform->file("pi.txt"), expected);

    sim::Run screen = sim::run_words({count});
    ASSERT_EQ(screen.exit_code, 0);
    EXPECT_EQ(screen_digits(screen.platform->console), expected);
    EXPECT_NE(
        screen.platform->console.find(kPromptEnd + kConvert + kDone + expected + kDurationHeader),
        std::string::npos);

    const WriteTally want = tally_writes(c.digits);
    for (const sim::Run* r : {&file, &screen}) {
        const WriteTally got = tally_recorded(r->platform->write_counts);
        EXPECT_EQ(got.total, want.total);
        EXPECT_EQ(got.zero_bytes, want.zero_bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(WholeRuns, DigitText,
                         ::testing::Values(TextCase{8, 16}, TextCase{9, 17}, TextCase{10, 19},
                                           TextCase{11, 20}, TextCase{12, 21}, TextCase{13, 22},
                                           TextCase{14, 23}, TextCase{15, 25}, TextCase{16, 26},
                                           TextCase{17, 27}, TextCase{18, 28}, TextCase{48, 64},
                                           TextCase{49, 65}, TextCase{50, 69}, TextCase{51, 70},
                                           TextCase{100, 131}),
                         [](const auto& info) { return std::to_string(info.param.digits); });

TEST(DigitText, SmallRunsReadAsTheirDecimals) {
    auto text = [](std::string_view count) {
        return sim::run_words({count, "pi.txt"}).platform->file("pi.txt");
    };
    auto ending = [](const std::string& s, size_t n) {
        return s.substr(s.size() - std::min(n, s.size()));
    };
    EXPECT_EQ(text("8"), " 3.\r\n 14164 6961");
    EXPECT_EQ(text("13"), " 3.\r\n 14159 26539 7377");
    EXPECT_EQ(ending(text("48"), 5), " 6221");
    EXPECT_EQ(ending(text("49"), 6), " 58160");
    EXPECT_EQ(ending(text("50"), 4), "\r\n 9");
    EXPECT_EQ(ending(text("51"), 5), "\r\n 38");
}

// The seven writes of the worked example: " 3." with its line break, the top chunk's five
// decimals, the zero-byte write that opens the next chunk, the pending space, and so on.
TEST(DigitText, ThirteenDecimalsTakeSevenWrites) {
    for (const std::vector<std::string_view>& words :
         {std::vector<std::string_view>{"13", "pi.txt"}, std::vector<std::string_view>{"13"}}) {
        sim::Run r = sim::run_words(words);
        EXPECT_EQ(r.platform->write_counts, (std::vector<uint16_t>{6, 5, 0, 1, 5, 1, 4}));
    }
}

// A zero-byte write adds nothing to the channel: the text is what the counted writes make.
TEST(DigitText, HundredDecimalsHaveTwoZeroByteWrites) {
    sim::Run r = sim::run_words({"100", "pi.txt"});
    const auto& counts = r.platform->write_counts;
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), 2);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), size_t{0}),
              r.platform->file("pi.txt").size());
}

TEST(DigitText, SeededSampleOverTheWholeRange) {
    std::mt19937 random(314159);
    // Mostly small counts, for speed, and a few up to the largest.
    const std::vector<std::pair<uint32_t, uint32_t>> ranges = {
        {8, 300}, {8, 300}, {300, 3000}, {300, 3000}, {3000, 30000}, {30000, 157822}};
    bool to_screen = false;
    for (const auto& [low, high] : ranges) {
        const uint32_t digits = std::uniform_int_distribution<uint32_t>(low, high)(random);
        SCOPED_TRACE("DIGITS = " + std::to_string(digits));
        const std::string count = std::to_string(digits);
        to_screen = !to_screen;
        sim::Run r = to_screen ? sim::run_words({count}) : sim::run_words({count, "pi.txt"});
        ASSERT_EQ(r.exit_code, 0);
        const std::string text =
            to_screen ? screen_digits(r.platform->console) : r.platform->file("pi.txt");
        EXPECT_EQ(text, expected_text(digits));
        const WriteTally want = tally_writes(digits);
        const WriteTally got = tally_recorded(r.platform->write_counts);
        EXPECT_EQ(got.total, want.total);
        EXPECT_EQ(got.zero_bytes, want.zero_bytes);
    }
}

// The largest count, once: every one of the 17,536 chunks stored and read back.
TEST(DigitText, LargestCountOnTheScreen) {
    sim::Run r = sim::run_words({"157822"});
    ASSERT_EQ(r.exit_code, 0);
    const std::string text = screen_digits(r.platform->console);
    EXPECT_EQ(text.size(), 195705u);
    size_t lines = 1;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u + 3157u);  // " 3." and the lines of digits
    EXPECT_TRUE(text == expected_text(157822)) << "the text differs from the oracle's";
    const WriteTally got = tally_recorded(r.platform->write_counts);
    EXPECT_EQ(got.total, 80665u);
    EXPECT_EQ(got.zero_bytes, 3507u);
    const WriteTally want = tally_writes(157822);
    EXPECT_EQ(want.total, 80665u);
    EXPECT_EQ(want.zero_bytes, 3507u);
}

// --- failures --------------------------------------------------------------------------------

TEST(ChunkBuffer, RefusedAllocationLeavesTheFileEmptyAndPrintsNoConversion) {
    sim::SimulatedPlatform p;
    p.set_command_line({"100", "pi.txt"});
    p.allocation_fault.at = 4;  // after sum, term, power and scale buffer
    EXPECT_EQ(sim::run(p), 255);
    EXPECT_EQ(p.allocation_requests, 5u);
    EXPECT_EQ(p.console.find(kConvert), std::string::npos);
    EXPECT_EQ(p.console.find(kDone), std::string::npos);
    // The error follows the prompt on its line, which has no line end.
    const std::string tail = kPromptEnd + kNoMemory;
    ASSERT_GE(p.console.size(), tail.size());
    EXPECT_EQ(p.console.substr(p.console.size() - tail.size()), tail);
    ASSERT_EQ(p.created, std::vector<std::string>{"pi.txt"});
    EXPECT_EQ(p.file("pi.txt"), "");
    EXPECT_TRUE(p.write_counts.empty());
}

}  // namespace
