// A fault at every point of a whole run, over the simulated platform: every allocation request
// refused in turn, the disk full after every byte count, and an I/O error or a short write at
// every write, each loop going on until a run completes with no fault left to inject.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/console_text.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using expected::kNoMemory;
using expected::kWriteError;

// A tick counter that advances once every `passes` readings: the speed count is then `passes`,
// so a small value makes the run-time estimate and its two trial computations happen.
void tick_every(sim::SimulatedPlatform& p, uint32_t passes) {
    p.ticks = [&p, passes] { return p.tick_readings / passes; };
}

struct Scenario {
    const char* name;
    uint32_t speed_count;  // 1000000: no estimate; 200: an estimate at 100 decimals
    uint32_t allocations;  // requests of a complete run: 4 per computation, 1 for the chunks
    bool estimate;
};

class AllocationFaults : public testing::TestWithParam<Scenario> {};

TEST_P(AllocationFaults, EveryRequestRefusedInTurnEndsTheRunWithNoMemory) {
    const Scenario s = GetParam();
    uint32_t index = 0;
    for (;; ++index) {
        sim::SimulatedPlatform p;
        tick_every(p, s.speed_count);
        p.set_command_line({"100", "pi.txt"});
        p.fail_allocation_at = index;
        const uint8_t code = sim::run(p);
        if (index >= p.allocation_requests) {
            // No request was left to refuse: the run completed.
            EXPECT_EQ(code, 0);
            EXPECT_EQ(p.file("pi.txt"), oracle::digit_text(oracle::series_sum(100)));
            EXPECT_EQ(p.console.find("Calcul du temps estim\x82...") != std::string::npos,
                      s.estimate);
            break;
        }
        SCOPED_TRACE("request " + std::to_string(index));
        EXPECT_EQ(code, 255);
        EXPECT_TRUE(p.console.ends_with(kNoMemory)) << p.console;
        EXPECT_EQ(p.console.find(kNoMemory), p.console.size() - kNoMemory.size());
        // The file was created before the first request, and no digit reached it.
        ASSERT_EQ(p.files.count("pi.txt"), 1u);
        EXPECT_EQ(p.file("pi.txt"), "");
    }
    EXPECT_EQ(index, s.allocations);
}

INSTANTIATE_TEST_SUITE_P(Runs, AllocationFaults,
                         testing::Values(Scenario{"without_estimate", 1000000, 5, false},
                                         Scenario{"with_estimate", 200, 13, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The writes of one byte or more at 100 decimals: the head; the 101 decimals cut at the ends of
// the chunks (after 2, then every 9) and of the groups (every 5), 29 cuts in all since 20 and 65
// are both, so 30 runs; and the 20 separators between the 21 groups.
constexpr uint32_t kWritesAt100 = 1 + 30 + 20;

// The text a run at 100 decimals writes, and a fault applied to one run of it.
class WriteFaults : public testing::Test {
protected:
    const std::string text = oracle::digit_text(oracle::series_sum(100));

    // Runs with the fault until the run completes; checks every faulty run and gives the number
    // of faults injected.
    uint32_t inject_everywhere(const std::function<void(sim::SimulatedPlatform&, uint32_t)>& fault,
                               bool to_file) {
        for (uint32_t point = 0;; ++point) {
            sim::SimulatedPlatform p;
            if (to_file) {
                p.set_command_line({"100", "pi.txt"});
            } else {
                p.set_command_line({"100"});
            }
            fault(p, point);
            const uint8_t code = sim::run(p);
            const std::string written = to_file ? p.file("pi.txt") : digits_on_screen(p.console);
            SCOPED_TRACE("fault point " + std::to_string(point));
            if (code == 0) {
                EXPECT_EQ(written, text);
                return point;
            }
            EXPECT_EQ(code, 255);
            EXPECT_TRUE(p.console.ends_with(kWriteError)) << p.console;
            EXPECT_LT(written.size(), text.size());
            EXPECT_EQ(written, text.substr(0, written.size()));
            if (point > 1000) {
                ADD_FAILURE() << "no run completed";
                return point;
            }
        }
    }

    // The digits on the screen: what follows the empty line after the conversion, up to the
    // write-error message or the duration line.
    static std::string digits_on_screen(const std::string& console) {
        const std::string done = "Effectu\x82.\r\n\n";
        const size_t from = console.find(done);
        if (from == std::string::npos) return "";
        std::string rest = console.substr(from + done.size());
        for (const std::string& end : {kWriteError, std::string("\r\n\nDur\x82"
                                                                "e r\x82"
                                                                "elle")}) {
            const size_t at = rest.find(end);
            if (at != std::string::npos) rest.resize(at);
        }
        return rest;
    }
};

TEST_F(WriteFaults, DiskFullAfterEveryByteCount) {
    const uint32_t faults =
        inject_everywhere([](sim::SimulatedPlatform& p, uint32_t k) { p.disk_capacity = k; }, true);
    // Every capacity below the text's length fails; the exact length completes.
    EXPECT_EQ(faults, text.size());
    EXPECT_EQ(text.size(), 131u);
}

TEST_F(WriteFaults, IOErrorAtEveryWrite) {
    for (bool to_file : {true, false}) {
        SCOPED_TRACE(to_file ? "to a file" : "to the screen");
        const uint32_t faults = inject_everywhere(
            [](sim::SimulatedPlatform& p, uint32_t i) { p.fail_write_at = i; }, to_file);
        EXPECT_EQ(faults, kWritesAt100);
    }
}

TEST_F(WriteFaults, ShortWriteAtEveryWrite) {
    const uint32_t faults = inject_everywhere(
        [](sim::SimulatedPlatform& p, uint32_t i) { p.short_write_at = i; }, true);
    EXPECT_EQ(faults, kWritesAt100);
}

TEST_F(WriteFaults, FailedFlushEndsTheRunAfterTheDigits) {
    sim::SimulatedPlatform p;
    p.set_command_line({"100", "pi.txt"});
    p.fail_flush = true;
    EXPECT_EQ(sim::run(p), 255);
    EXPECT_TRUE(p.console.ends_with(kWriteError)) << p.console;
    EXPECT_EQ(p.file("pi.txt"), text);
}

}  // namespace
