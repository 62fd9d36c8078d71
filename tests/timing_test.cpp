// The real duration: ticks to whole seconds, the time template and its two headers, and the line
// that ends every complete run.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/runvars.h"
#include "support/binary.h"
#include "support/console_text.h"
#include "support/simulated_platform.h"
#include "support/tick_script.h"
#include "timing/disptime.h"

namespace {

using expected::kDurationHeader;
using expected::kEstimateHeader;
using expected::time_line;

class TimeDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(p);
        reset_run_variables();
    }
    sim::SimulatedPlatform p;
};

struct DisplayCase {
    std::optional<uint32_t> ticks;  // when set, the seconds come from CALCSEC
    uint32_t seconds;
    const char* shown;
};

TEST_F(TimeDisplay, TicksBecomeTruncatedSecondsShownWithTheHoursModulo100) {
    const DisplayCase cases[] = {
        {0u, 0, "00:00:00"},
        {90u, 4, "00:00:04"},  // 450 / 91 is just under 5
        {91u, 5, "00:00:05"},
        {1092u, 60, "00:01:00"},
        {65535u, 3600, "01:00:00"},
        {5000000u, 274725, "76:18:45"},
        {4294967295u, 235987214, "52:00:14"},  // 65,552 hours
        {std::nullopt, 59, "00:00:59"},
        {std::nullopt, 360300, "00:05:00"},      // 100 hours and 5 minutes
        {std::nullopt, 4294967295, "46:28:15"},  // 1,193,046 hours
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.shown);
        p.console.clear();
        uint32_t seconds = c.seconds;
        if (c.ticks) {
            TICK = *c.ticks;
            seconds = CALCSEC();
            EXPECT_EQ(seconds, c.seconds);
            EXPECT_EQ(TICK, *c.ticks);
        }
        DISPTIME(seconds, true);
        EXPECT_EQ(p.console, kDurationHeader + time_line(c.shown));
    }
}

TEST_F(TimeDisplay, EachHeaderStandsOnItsOwnLineBeforeTheSameTemplate) {
    DISPTIME(878, false);
    EXPECT_EQ(p.console, kEstimateHeader + time_line("00:14:38"));
    p.console.clear();
    DISPTIME(878, true);
    EXPECT_EQ(p.console, kDurationHeader + time_line("00:14:38"));
}

TEST_F(TimeDisplay, ASecondDisplayShowsOnlyItsOwnDigits) {
    DISPTIME(4294967295, false);
    DISPTIME(1, true);
    EXPECT_EQ(p.console,
              kEstimateHeader + time_line("46:28:15") + kDurationHeader + time_line("00:00:01"));
}

// A whole run shows the ticks of its series, and nothing else, as the real duration: the
// computation is timed by the scripted counter, far from any tick the rest of the run reads.
TEST(RealDuration, AWholeRunEndsWithTheTicksOfItsComputation) {
    struct Case {
        uint32_t start;
        uint32_t elapsed;
        const char* shown;
    };
    const Case cases[] = {
        {1000, 65535, "01:00:00"},
        {1000, 0, "00:00:00"},
        // The counter returns to 0 at midnight and reads 10 at the end: the span is taken
        // modulo 2^32, a value just below 2^32.
        {1573000, 10u - 1573000u, "27:59:46"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        sim::SimulatedPlatform p;
        sim::TickScript script;
        // A speed count for which no estimate is made at any accepted count; the count stops
        // at 367 passes, which already give a first trial size of 101.
        script.speed(600000, 0, 367).at(c.start).computation(c.elapsed);
        script.attach(p);
        p.set_command_line({"100", "pi.txt"});
        ASSERT_EQ(sim::run(p), 0);
        EXPECT_EQ(p.tick_readings, script.length());
        const std::string end = kDurationHeader + time_line(c.shown);
        ASSERT_GE(p.console.size(), end.size());
        EXPECT_EQ(p.console.substr(p.console.size() - end.size()), end);
    }
}

TEST(RealDuration, TheBinaryEndsWithTheDurationLineAndExitCode0) {
    e2e::TempDir dir;
    const e2e::Outcome o = e2e::run(dir.path(), {"100", "pi.txt"});
    EXPECT_EQ(o.exit_code, 0);
    // The terminal gets UTF-8. Whether an estimate came first depends on the machine.
    const std::string header = expected::utf8(kDurationHeader + expected::kTimeHead);
    const std::string& out = o.stdout_bytes;
    const size_t at = out.rfind(header);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string time = out.substr(at + header.size());
    ASSERT_EQ(time.size(), 11u) << out;  // HH:MM:SS CR LF LF, and nothing behind
    const std::string shape = time_line("99:59:59").substr(expected::kTimeHead.size());
    for (size_t i = 0; i < shape.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(shape[i]))) {
            EXPECT_TRUE(time[i] >= '0' && time[i] <= shape[i]) << time;
        } else {
            EXPECT_EQ(time[i], shape[i]) << time;
        }
    }
}

}  // namespace
