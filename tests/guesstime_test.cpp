// The run-time estimate, driven by a scripted tick counter: the speed count, the trial sizes, the
// two trials and the estimate line, the measurements that give no estimate, and whole runs.
#include "timing/guesstime.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/runvars.h"
#include "shell/start.h"
#include "support/console_text.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"
#include "support/tick_script.h"

namespace {

const std::string& kPrompt = expected::kEstimatePrompt;
const std::string& kCleared = expected::kEstimateCleared;
std::string estimate_line(const std::string& shown) {
    return expected::kEstimateHeader + expected::time_line(shown);
}

// A platform with the program's block shrunk, as it is when the estimate runs, and a script for
// its tick counter.
struct Guess {
    Guess() {
        platform::install(p);
        reset_run_variables();
        PSP = p.psp_segment();
        SHRINKMEM();
        script.attach(p);
    }
    // GUESSTIME for a request of d decimals.
    void run(uint32_t d) {
        DIGITS = d;
        TICK = kTickBefore;
        GUESSTIME();
    }
    static constexpr uint32_t kTickBefore = 0xC0FFEE;
    sim::SimulatedPlatform p;
    sim::TickScript script;
};

TEST(Estimate, TheSpeedCountIsThePassesCompletedWithinOneWholeTick) {
    struct Case {
        const char* name;
        uint32_t passes;
        uint32_t wait;
    };
    for (const Case& c : {Case{"one pass", 1, 0}, Case{"18000 passes", 18000, 0},
                          Case{"a long wait for the first change", 18000, 250}}) {
        SCOPED_TRACE(c.name);
        Guess g;
        g.script.speed(c.passes, c.wait);
        EXPECT_EQ(TICKCOUNT(), c.passes);
        EXPECT_EQ(g.p.tick_readings, g.script.length());
    }
}

TEST(Estimate, AFirstChangeThatIsNotAStepOfOneGivesACountOf1) {
    struct Case {
        const char* name;
        uint32_t from;
        uint32_t to;
    };
    for (const Case& c : {Case{"the daily reset", 1573039, 0}, Case{"a step of two", 500, 502},
                          Case{"the end of the 32-bit range", 0xFFFFFFFE, 0}}) {
        SCOPED_TRACE(c.name);
        Guess g;
        g.script.at(c.from).jump(c.to);
        EXPECT_EQ(TICKCOUNT(), 1u);
        EXPECT_EQ(g.p.tick_readings, 3u);  // the first value, its change, the one pass
    }
}

TEST(Estimate, TrialSizesAreTheSpeedCountScaledBy300And250Over1090) {
    struct Case {
        uint32_t count;
        bool first;
        uint32_t size;
    };
    const Case cases[] = {
        {18000, true, 4954},
        {18000, false, 4128},
        {32, true, 8},
        {33, true, 9},
        {39, false, 8},
        {40, false, 9},
        // count * 300 passes 2^32: the product is formed in 64 bits.
        {14316558, true, 3940337},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.first ? " first" : " second"));
        Guess g;
        g.script.speed(c.count);
        DIGITS = 4000000;  // above every size here: the first count runs its whole tick
        EXPECT_EQ(TESTDIGITS(c.first), c.size);
        EXPECT_EQ(g.p.tick_readings, g.script.length());  // a fresh measurement at every call
    }
}

// The first count settles only whether the first trial size passes the request: once the count
// so far gives a size above DIGITS, the loop stops with the decision a whole tick's count would
// have given. A request the size may still reach, and the second count, run the whole tick.
TEST(Estimate, TheFirstCountStopsOnceTheTrialSizeIsSureToPassTheRequest) {
    struct Case {
        const char* name;
        uint32_t d, passes, wait;
        uint32_t counted;  // the passes the program makes before it stops
    };
    const Case cases[] = {
        // 3637 passes give a size of 1001 = D + 1; 3636 give 1000.
        {"a request far below the first trial size", 1000, 18000, 0, 3637},
        {"the smallest request", 8, 18000, 0, 33},
        // 18000 passes give 4954 = D + 1: the count settles it at the tick's last pass.
        {"one below the first trial size", 4953, 18000, 0, 18000},
        {"the request equals the first trial size", 4954, 18000, 0, 18000},
        {"a tick that ends long before", 157822, 18000, 0, 18000},
        {"a count past the request after a long wait", 5000, 600000, 250, 18171},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool whole_tick_estimates = uint64_t{c.passes} * 300 / 1090 <= c.d;
        Guess g;
        g.script.speed(c.passes, c.wait, c.counted);
        if (whole_tick_estimates) g.script.computation(40).speed(18000).computation(28);
        g.run(c.d);
        EXPECT_EQ(g.p.tick_readings, g.script.length());
        EXPECT_EQ(g.script.computations().size(), whole_tick_estimates ? 2u : 0u);
        EXPECT_EQ(g.p.console.empty(), !whole_tick_estimates);
        EXPECT_EQ(DIGITS, c.d);
    }
    // The second count, whatever size it gives, measures its whole tick.
    Guess g;
    g.script.speed(18000).computation(40).speed(600000);
    g.run(5000);
    EXPECT_EQ(g.p.tick_readings, g.script.length());
    EXPECT_EQ(g.p.console, kPrompt + kCleared);  // N2 = 137614 is larger than N1
}

TEST(Mult64bit, IsTheProductModulo2To64) {
    std::mt19937_64 rng(20240611);
    std::vector<std::pair<uint64_t, uint32_t>> cases = {
        {0, 0},
        {UINT64_MAX, UINT32_MAX},
        {UINT64_MAX, 1},
        {0xFFFFFFFFull, UINT32_MAX},
        {600000000000ull / 5, 5},
        {uint64_t{12} * 100000 * 100000, 5},
        {0x8000000000000000ull, 2},
    };
    for (int i = 0; i < 200; ++i) cases.emplace_back(rng(), static_cast<uint32_t>(rng()));
    const mpz_class modulus = mpz_class(1) << 64;
    for (const auto& [value, factor] : cases) {
        mpz_class v;
        mpz_import(v.get_mpz_t(), 1, 1, sizeof value, 0, 0, &value);
        const mpz_class expected = (v * factor) % modulus;
        const uint64_t got = MULT64BIT(value, factor);
        mpz_class g;
        mpz_import(g.get_mpz_t(), 1, 1, sizeof got, 0, 0, &got);
        EXPECT_EQ(g, expected) << value << " * " << factor;
    }
}

TEST(Estimate, WorkedExampleOverwritesThePromptWithFourteenMinutesAndThirtyEightSeconds) {
    Guess g;
    g.script.speed(18000).computation(40).speed(18000).computation(28);
    g.run(100000);

    EXPECT_EQ(g.p.console, kPrompt + estimate_line("00:14:38"));
    EXPECT_EQ(g.p.tick_readings, g.script.length());
    const auto& trials = g.script.computations();
    ASSERT_EQ(trials.size(), 2u);
    EXPECT_EQ(trials[0].digits, 4950u);
    EXPECT_EQ(trials[0].googollen, oracle::words_for(4950));
    EXPECT_EQ(trials[0].allocated_blocks, 5u);  // the program and four work buffers
    EXPECT_EQ(trials[1].digits, 4124u);
    EXPECT_EQ(trials[1].googollen, oracle::words_for(4124));
    EXPECT_EQ(trials[1].allocated_blocks, 6u);  // the first trial's sum is still held
    EXPECT_EQ(g.p.allocation_requests, 8u);
    EXPECT_EQ(DIGITS, 100000u);
    EXPECT_EQ(TICK, 28u);
    EXPECT_EQ(g.p.pool().allocated_blocks(), 1u);  // the program's own block alone
}

TEST(Estimate, EstimatesFromTheTwoMeasuredTrials) {
    struct Case {
        const char* name;
        uint32_t d, count1, t1, count2, t2;
        uint32_t first_digits, second_digits;
        const char* shown;
    };
    const Case cases[] = {
        {"the request equals the first trial size", 4954, 18000, 40, 18000, 28, 4950, 4124,
         "00:00:02"},
        {"equal tick counts", 100000, 18000, 33, 18000, 33, 4950, 4124, "00:00:00"},
        {"the second size from a second measurement", 100000, 18000, 40, 14400, 28, 4950, 3298,
         "00:08:03"},
        // Q = 4,294,961,483, the largest below 2^32 for this divisor: 13,110 hours.
        {"the largest quotient", 100000, 18000, 644393 + 28, 18000, 28, 4950, 4124, "10:22:58"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Guess g;
        g.script.speed(c.count1).computation(c.t1).speed(c.count2).computation(c.t2);
        g.run(c.d);
        EXPECT_EQ(g.p.console, kPrompt + estimate_line(c.shown));
        EXPECT_EQ(g.p.tick_readings, g.script.length());
        ASSERT_EQ(g.script.computations().size(), 2u);
        EXPECT_EQ(g.script.computations()[0].digits, c.first_digits);
        EXPECT_EQ(g.script.computations()[1].digits, c.second_digits);
        EXPECT_EQ(DIGITS, c.d);
        EXPECT_EQ(g.p.pool().allocated_blocks(), 1u);
    }
}

TEST(Estimate, NothingAtAllBelowTheFirstTrialSizeOrForATinySpeedCount) {
    struct Case {
        const char* name;
        uint32_t d;
        uint32_t count;  // 0: the counter jumps at midnight, a count of 1
    };
    const Case cases[] = {
        {"one below the first trial size", 4953, 18000},
        {"a first trial size of 8", 100000, 32},
        {"the daily reset", 157822, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Guess g;
        if (c.count == 0) {
            g.script.at(1573039).jump(0);
        } else {
            g.script.speed(c.count);
        }
        g.run(c.d);
        EXPECT_EQ(g.p.console, "");
        EXPECT_EQ(g.p.allocation_requests, 0u);
        EXPECT_EQ(g.p.tick_readings, c.count == 0 ? 3u : g.script.length());  // one measurement
        EXPECT_EQ(DIGITS, c.d);
        EXPECT_EQ(TICK, Guess::kTickBefore);
    }
}

// Measurements that make the formula meaningless: no estimate, the prompt blanked out, every
// trial block given back, and no second trial where it would have to run at N2 >= N1 or at a
// size the series cannot take.
TEST(Estimate, AMeaninglessMeasurementClearsThePromptAndLeavesNothingAllocated) {
    struct Case {
        const char* name;
        uint32_t d, count1, t1, count2, t2;
        bool second_trial;
    };
    const Case cases[] = {
        {"equal trial sizes, a divisor of 0", 100000, 18000, 40, 21600, 28, false},
        {"a second trial larger than the first", 100000, 18000, 40, 30000, 28, false},
        {"a second trial size below 9", 100, 33, 40, 39, 28, false},
        {"the second trial took longer", 100000, 18000, 28, 18000, 40, true},
        {"a quotient of 2^32", 100000, 18000, 644394 + 28, 18000, 28, true},
        // The dividend modulo 2^64 is 26,290,448,384: a quotient of 3504, 38 seconds.
        {"a dividend past 64 bits", 100000, 18000, 368934882 + 28, 18000, 28, true},
        // N1 = 65537, N2 = 100: N1^2 - N2^2 modulo 2^32 is 121,073.
        {"N1^2 - N2^2 of 2^32 or more", 65537, 238118, 40, 436, 28, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Guess g;
        g.script.speed(c.count1).computation(c.t1).speed(c.count2);
        if (c.second_trial) g.script.computation(c.t2);
        g.run(c.d);
        EXPECT_EQ(g.p.console, kPrompt + kCleared);
        EXPECT_EQ(g.p.tick_readings, g.script.length());
        EXPECT_EQ(g.script.computations().size(), c.second_trial ? 2u : 1u);
        EXPECT_EQ(DIGITS, c.d);
        EXPECT_EQ(g.p.pool().allocated_blocks(), 1u);
    }
}

// Whole runs: whatever the estimate does, the real computation gets the request and its own
// buffers, and its prompt starts a clean line right behind the output announcement. On four
// threads the series begins on the workers right after the first count's first reading; where
// no estimate follows, the computation takes it over and reads the counter once, at its end, so
// that its ticks run from that first reading; where the estimate follows, the series is given up
// before the first trial, each trial runs alone, and the computation begins its series afresh.
// The screen and the file hold the same bytes on one thread and on four.
TEST(EstimateInAWholeRun, ThePromptOfTheRealComputationStartsACleanLine) {
    const std::string& announcement = expected::kFile;
    const std::string real_prompt = expected::prompt("5000");
    struct Case {
        const char* name;
        uint32_t count1, t1, count2, t2;
        std::string between;
    };
    const Case cases[] = {
        {"no estimate", 600000, 0, 0, 0, ""},
        {"an estimate", 18000, 40, 18000, 28, kPrompt + estimate_line("00:00:02")},
        {"no meaningful estimate", 18000, 28, 18000, 40, kPrompt + kCleared},
    };
    const std::string expected = oracle::digit_text(oracle::series_sum(5000));
    // 1092 ticks: a minute.
    const std::string duration = expected::kDurationHeader + expected::time_line("00:01:00");
    for (const Case& c : cases) {
        std::string one_thread_console;
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            const bool estimate = c.count2 != 0;
            const bool begun_early = threads > 1 && !estimate;
            sim::SimulatedPlatform p;
            p.threads = threads;
            sim::TickScript script;
            // Without an estimate the count stops at 18171 passes, where it gives a size of 5001.
            script.speed(c.count1, 0, estimate ? UINT32_MAX : 18171);
            if (estimate) script.computation(c.t1).speed(c.count2).computation(c.t2);
            if (begun_early) {
                script.computation_begun_early(1092);
            } else {
                script.computation(1092);
            }
            script.attach(p);
            uint32_t started_by_second_reading = 0;
            p.ticks = [&, reading = p.ticks] {
                if (p.tick_readings == 1) started_by_second_reading = p.worker_start_requests;
                return reading();
            };
            p.set_command_line({"5000", "pi.txt"});
            ASSERT_EQ(sim::run(p), 0);
            EXPECT_EQ(p.tick_readings, script.length());
            const size_t at = p.console.find(announcement);
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(
                p.console.substr(at + announcement.size(), c.between.size() + real_prompt.size()),
                c.between + real_prompt);
            EXPECT_TRUE(p.console.ends_with(duration));
            EXPECT_EQ(started_by_second_reading, threads - 1);
            const auto& runs = script.computations();
            ASSERT_EQ(runs.size(), estimate ? 3u : 1u);
            // No worker is at work when a computation takes its first reading, nor, for the one
            // begun early, its one reading at the end: each trial is timed alone, and the series
            // taken over is whole before its end is read.
            for (const sim::TickScript::Computation& run : runs) EXPECT_EQ(run.workers_out, 0u);
            EXPECT_EQ(runs.back().digits, 5000u);
            EXPECT_EQ(runs.back().googollen, oracle::words_for(5000));
            EXPECT_EQ(runs.back().allocated_blocks, 5u);  // the trials' sums are gone
            EXPECT_EQ(p.file("pi.txt"), expected);
            EXPECT_EQ(p.worker_memory_held, 0);
            if (threads == 1) {
                one_thread_console = p.console;
            } else {
                EXPECT_EQ(p.console, one_thread_console);
            }
        }
    }
}

TEST(EstimateInAWholeRun, ATrialWithoutMemoryEndsTheRunBehindThePrompt) {
    // Requests 0 to 3 are the first trial's buffers, 4 to 7 the second's.
    for (uint32_t refused : {0u, 3u, 4u, 7u}) {
        SCOPED_TRACE(refused);
        sim::SimulatedPlatform p;
        sim::TickScript script;
        script.speed(18000).computation(40).speed(18000).computation(28);
        script.attach(p);
        p.allocation_fault.at = refused;
        p.set_command_line({"5000", "pi.txt"});
        EXPECT_EQ(sim::run(p), 255);
        const std::string end = kPrompt + expected::kNoMemory;
        ASSERT_GE(p.console.size(), end.size());
        EXPECT_EQ(p.console.substr(p.console.size() - end.size()), end);
        EXPECT_EQ(script.computations().size(), refused < 4 ? 0u : 1u);
    }
}

// The speed loop is a measurement: every pass must multiply, divide, store MAGIC and read it
// back twice, and read the counter. The compiled loop of TICKCOUNT, as objdump shows it, must
// hold all of that between its head and its backward jump.
struct Instruction {
    uint64_t address;
    std::string mnemonic;
    std::string operands;
};

std::vector<Instruction> disassembly_of_tickcount() {
    const std::string command =
        std::string("objdump -d --no-show-raw-insn -C '") + RUVA_TIMING_LIBRARY + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);

    std::vector<Instruction> out;
    std::istringstream lines(text);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!inside) {
            inside = line.ends_with(" <TICKCOUNT(unsigned int, void (*)(unsigned int))>:");
            continue;
        }
        // "  4c:<TAB>imul   %rsi,%rax"; the blank line after the function ends it.
        const size_t colon = line.find(":\t");
        if (colon == std::string::npos) break;
        std::istringstream fields(line.substr(colon + 2));
        Instruction i{std::stoull(line.substr(0, colon), nullptr, 16), "", ""};
        fields >> i.mnemonic;
        std::getline(fields >> std::ws, i.operands);
        out.push_back(i);
    }
    return out;
}

TEST(SpeedLoop, EveryPassOfTheCompiledLoopDoesAllItsWork) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the loop is read as x86-64 instructions; this build is for another processor";
#endif
#if defined(__SANITIZE_ADDRESS__)
    // Instrumented code keeps MAGIC in the sanitizer's own stack frames; the loop checked here
    // is the one of the builds that measure.
    GTEST_SKIP() << "the loop is checked in builds without the sanitizers";
#endif
    const std::vector<Instruction> code = disassembly_of_tickcount();
    ASSERT_FALSE(code.empty()) << "no TICKCOUNT in " << RUVA_TIMING_LIBRARY;
    const std::string store_magic = "$0x4cb2f,";  // 314159 into memory
    bool found = false;
    for (size_t j = 0; j < code.size() && !found; ++j) {
        // A direct jump back: its operand is the target address.
        if (code[j].mnemonic.rfind('j', 0) != 0 ||
            !std::isxdigit(static_cast<unsigned char>(code[j].operands[0])))
            continue;
        const uint64_t target = std::stoull(code[j].operands, nullptr, 16);
        if (target > code[j].address) continue;
        bool mul = false, div = false, call = false;
        std::string magic;
        int magic_reads = 0;
        for (size_t i = 0; i < j; ++i) {
            if (code[i].address < target) continue;
            const std::string& op = code[i].mnemonic;
            mul |= op.rfind("mul", 0) == 0 || op.rfind("imul", 0) == 0;
            div |= op.rfind("div", 0) == 0;
            call |= op.rfind("call", 0) == 0;
            const std::string& args = code[i].operands;
            if (magic.empty() && op.rfind("mov", 0) == 0 && args.rfind(store_magic, 0) == 0 &&
                args.ends_with(')')) {
                magic = args.substr(store_magic.size());
            } else if (!magic.empty() && args.rfind(magic + ",", 0) == 0) {
                ++magic_reads;  // MAGIC as the source operand
            }
        }
        found = mul && div && call && !magic.empty() && magic_reads >= 2;
    }
    EXPECT_TRUE(found) << "no loop in TICKCOUNT holds a multiply, a divide, the tick read, the "
                          "store of MAGIC and two reads of it";
}

}  // namespace
