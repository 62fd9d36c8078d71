// The run sequence's checks ahead of the stages, over the simulated platform.
#include "shell/start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/console_text.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using expected::kTitleStart;
// The whole title as printed: its bytes before the '$'.
const std::string kTitle(TITLESTR.begin(), TITLESTR.end() - 1);

constexpr platform::Segment PSP_SEGMENT = 0x0100;
constexpr uint32_t WHOLE_POOL = 640 * 1024 / 16;
constexpr uint32_t PROGRAM_PARAGRAPHS = 32 * 1024 / 16;  // the program's block after the shrink

struct System {
    uint8_t dos_version = 5;
    sim::Processor processor = sim::Processor::i80386;
    uint32_t pool_paragraphs = WHOLE_POOL;
};

std::unique_ptr<sim::SimulatedPlatform> run_on(const System& s,
                                               const std::vector<std::string_view>& words) {
    auto p = std::make_unique<sim::SimulatedPlatform>(s.pool_paragraphs);
    p->dos_version = s.dos_version;
    p->processor = s.processor;
    p->set_command_line(words);
    sim::run(*p);
    return p;
}

TEST(Start, TitleComesFirstOnEveryRun) {
    for (auto words : std::vector<std::vector<std::string_view>>{{}, {"7"}, {"100"}}) {
        sim::Run r = sim::run_words(words);
        EXPECT_EQ(r.platform->console.rfind(kTitleStart, 0), 0u) << r.platform->console;
    }
    // Before any check, whatever the system.
    const System systems[] = {{0, sim::Processor::i8086, WHOLE_POOL},
                              {5, sim::Processor::i80286, WHOLE_POOL},
                              {5, sim::Processor::i80386, 16}};
    for (const System& s : systems) {
        auto p = run_on(s, {"100"});
        EXPECT_EQ(p->console.rfind(kTitle, 0), 0u) << p->console;
    }
}

const char* name_of(sim::Processor p) {
    switch (p) {
        case sim::Processor::i8086:
            return "8086";
        case sim::Processor::i80286:
            return "80286";
        case sim::Processor::i80386:
            return "80386";
    }
    return "?";
}

TEST(Start, AnUnsuitableSystemIsRefusedRightAfterTheTitle) {
    struct Case {
        System system;
        std::string message;
    };
    const std::string& bad_dos = expected::kBadDos;
    const std::string& bad_cpu = expected::kBadCpu;
    const Case cases[] = {
        // DOS 1.x is refused first, whatever the processor.
        {{0, sim::Processor::i8086}, bad_dos},
        {{0, sim::Processor::i80286}, bad_dos},
        {{0, sim::Processor::i80386}, bad_dos},
        // The 8086 class fails the stack test, the 80286 the flags test.
        {{5, sim::Processor::i8086}, bad_cpu},
        {{5, sim::Processor::i80286}, bad_cpu},
        {{2, sim::Processor::i80286}, bad_cpu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("DOS major " + std::to_string(c.system.dos_version) + " on an " +
                     name_of(c.system.processor));
        auto p = run_on(c.system, {"100", "pi.txt"});
        EXPECT_EQ(p->exit_code, 255);
        EXPECT_EQ(p->console, kTitle + c.message);
        // Nothing of the run has started: no shrink, no file, no timer, no allocation.
        EXPECT_EQ(p->pool().block_size(PSP_SEGMENT), WHOLE_POOL);
        EXPECT_TRUE(p->created.empty());
        EXPECT_EQ(p->tick_readings, 0u);
        EXPECT_EQ(p->allocation_requests, 0u);
    }
}

TEST(Start, DosTwoOrLaterOnAn80386RunsToTheDurationLine) {
    const std::string digits = oracle::digit_text(oracle::series_sum(100));
    for (uint8_t version : {2, 3, 5, 255}) {
        SCOPED_TRACE("DOS major " + std::to_string(version));
        auto p = run_on({version, sim::Processor::i80386}, {"100", "pi.txt"});
        EXPECT_EQ(p->exit_code, 0);
        EXPECT_EQ(p->file("pi.txt"), digits);
        const std::string last = expected::kDurationHeader + expected::time_line("00:00:00");
        ASSERT_GE(p->console.size(), last.size());
        EXPECT_EQ(p->console.substr(p->console.size() - last.size()), last) << p->console;
    }
}

// 100 decimals take four work buffers of 3 paragraphs, then a chunk buffer of 4 while the sum
// buffer stays: 12 paragraphs at the most, behind the program's 32 KiB.
TEST(Start, TheShrunkProgramBlockLeavesTheRestOfThePoolToTheRun) {
    struct Case {
        uint32_t pool;
        uint8_t exit_code;
    };
    const Case cases[] = {
        {WHOLE_POOL, 0},
        {PROGRAM_PARAGRAPHS + 12, 0},
        {PROGRAM_PARAGRAPHS + 11, 255},
        {PROGRAM_PARAGRAPHS, 255},  // no room beyond the program
        {1000, 255},                // the shrink fails unnoticed; the program keeps everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("a pool of " + std::to_string(c.pool) + " paragraphs");
        auto p = run_on({5, sim::Processor::i80386, c.pool}, {"100"});
        EXPECT_EQ(p->exit_code, c.exit_code);
        EXPECT_EQ(p->pool().block_size(PSP_SEGMENT), std::min(c.pool, PROGRAM_PARAGRAPHS));
        EXPECT_EQ(p->console.ends_with(expected::kNoMemory), c.exit_code == 255) << p->console;
        EXPECT_GT(p->allocation_requests, 0u);
    }
}

}  // namespace
