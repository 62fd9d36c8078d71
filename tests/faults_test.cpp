// A fault at every point of a whole run, over the simulated platform: every allocation request
// refused in turn; an I/O error or a short write at every write, the disk full after every byte
// count and a failed flush at every flush, to a file and to the screen. Each loop goes on until a
// run completes with no fault left to inject.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/console_text.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using expected::kDone;
using expected::kDurationHeader;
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
    unsigned threads;  // more than one: the series begins on the workers beside the count
};

class AllocationFaults : public testing::TestWithParam<Scenario> {};

TEST_P(AllocationFaults, EveryRequestRefusedInTurnEndsTheRunWithNoMemory) {
    const Scenario s = GetParam();
    uint32_t index = 0;
    for (;; ++index) {
        sim::SimulatedPlatform p;
        p.threads = s.threads;
        tick_every(p, s.speed_count);
        p.set_command_line({"100", "pi.txt"});
        p.allocation_fault.at = index;
        const uint8_t code = sim::run(p);
        // Whatever the request refused, no worker outlives the run, nor its memory.
        EXPECT_EQ(p.workers_out(), 0u);
        EXPECT_EQ(p.worker_memory_held, 0);
        if (index >= p.allocation_requests) {
            // No request was left to refuse: the run completed.
            EXPECT_EQ(code, 0);
            EXPECT_EQ(p.file("pi.txt"), oracle::digit_text(oracle::series_sum(100)));
            EXPECT_EQ(p.console.find(expected::kEstimatePrompt) != std::string::npos, s.estimate);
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
                         testing::Values(Scenario{"without_estimate", 1000000, 5, false, 1},
                                         Scenario{"with_estimate", 200, 13, true, 1},
                                         Scenario{"without_estimate_on_4_threads", 1000000, 5,
                                                  false, 4},
                                         Scenario{"with_estimate_on_4_threads", 200, 13, true, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- write faults ------------------------------------------------------------------------------
//
// A run to a file or to the screen with one fault put at one point. Each kind of fault is tried at
// every point in turn, from the first on, until the run completes because no point is left: every
// write of one byte or more for an I/O error or a short write, every byte count for a full disk,
// every flush for a failed flush. A run that meets its fault ends at once with the write error and
// exit code 255, leaving on its channel exactly the bytes that went out before the fault, and
// having made no write after it.

// The writes of one byte or more at 100 decimals: the head; the 101 decimals cut at the ends of
// the chunks (after 2, then every 9) and of the groups (every 5), 29 cuts in all since 20 and 65
// are both, so 30 runs; and the 20 separators between the 21 groups.
constexpr uint32_t kWritesAt100 = 1 + 30 + 20;
constexpr uint32_t kBytesAt100 = 131;
// One at the end of the digits, one before the exit.
constexpr uint32_t kFlushes = 2;

// Where a faulty run stops, from the write counts of the same run without the fault.
struct Stop {
    size_t writes;        // the calls of write_handle, the faulty one last
    size_t kept;          // the bytes of the text on the channel
    bool after_duration;  // the write error comes behind the duration line
};

size_t sum_of(const std::vector<uint16_t>& counts, size_t n) {
    return std::accumulate(counts.begin(), counts.begin() + static_cast<ptrdiff_t>(n), size_t{0});
}

uint32_t writes_with_bytes(const std::vector<uint16_t>& counts) {
    return static_cast<uint32_t>(
        std::count_if(counts.begin(), counts.end(), [](uint16_t n) { return n > 0; }));
}

// The place in `counts` of the write of one byte or more of that index.
size_t place_of_write(const std::vector<uint16_t>& counts, uint32_t index) {
    size_t at = 0;
    for (uint32_t seen = 0; at < counts.size(); ++at) {
        if (counts[at] > 0 && seen++ == index) break;
    }
    return at;
}

struct WriteFaultKind {
    const char* name;
    void (*inject)(sim::SimulatedPlatform& p, uint32_t point);
    // The points of a run, from the same run without the fault.
    uint32_t (*points)(const sim::SimulatedPlatform& clean);
    bool screen;  // met by the screen as well as by a file
    Stop (*stop)(const std::vector<uint16_t>& clean, uint32_t point);
};

const WriteFaultKind kIOError = {
    .name = "IOError",
    .inject = [](sim::SimulatedPlatform& p, uint32_t i) { p.write_fault.at = i; },
    .points =
        [](const sim::SimulatedPlatform& clean) { return writes_with_bytes(clean.write_counts); },
    .screen = true,
    .stop =
        [](const std::vector<uint16_t>& clean, uint32_t i) {
            const size_t at = place_of_write(clean, i);
            return Stop{at + 1, sum_of(clean, at), false};
        }};
const WriteFaultKind kShortWrite = {
    .name = "ShortWrite",
    .inject = [](sim::SimulatedPlatform& p, uint32_t i) { p.short_write_fault.at = i; },
    .points =
        [](const sim::SimulatedPlatform& clean) { return writes_with_bytes(clean.write_counts); },
    .screen = true,
    .stop =
        [](const std::vector<uint16_t>& clean, uint32_t i) {
            const size_t at = place_of_write(clean, i);
            return Stop{at + 1, sum_of(clean, at) + clean[at] / 2, false};
        }};
const WriteFaultKind kFullDisk = {
    .name = "FullDisk",
    .inject = [](sim::SimulatedPlatform& p, uint32_t k) { p.disk_capacity = k; },
    .points =
        [](const sim::SimulatedPlatform& clean) {
            return static_cast<uint32_t>(sum_of(clean.write_counts, clean.write_counts.size()));
        },
    .screen = false,
    .stop =
        [](const std::vector<uint16_t>& clean, uint32_t k) {
            // The write that finds the disk full is the one that would take the text past k bytes.
            size_t at = 0;
            while (sum_of(clean, at + 1) <= k) ++at;
            return Stop{at + 1, size_t{k}, false};
        }};
const WriteFaultKind kFailedFlush = {
    .name = "FailedFlush",
    .inject = [](sim::SimulatedPlatform& p, uint32_t f) { p.flush_fault.at = f; },
    .points = [](const sim::SimulatedPlatform& clean) { return clean.flushes; },
    .screen = true,
    .stop =
        [](const std::vector<uint16_t>& clean, uint32_t f) {
            return Stop{clean.size(), sum_of(clean, clean.size()), f > 0};
        }};

struct WriteFaultCase {
    const WriteFaultKind* kind;
    bool to_file;
    uint32_t digits;
};

void PrintTo(const WriteFaultCase& c, std::ostream* os) {
    *os << c.kind->name << (c.to_file ? " to a file" : " on the screen") << " at " << c.digits
        << " decimals";
}

// Every kind on both channels at 100 decimals; and the full disk at 1000, where the file takes
// many more writes between its line ends.
std::vector<WriteFaultCase> write_fault_cases() {
    std::vector<WriteFaultCase> cases;
    for (const WriteFaultKind* kind : {&kIOError, &kShortWrite, &kFullDisk, &kFailedFlush}) {
        cases.push_back({kind, true, 100});
        if (kind->screen) cases.push_back({kind, false, 100});
    }
    cases.push_back({&kFullDisk, true, 1000});
    return cases;
}

class WriteFaults : public testing::TestWithParam<WriteFaultCase> {
protected:
    const std::string text = oracle::digit_text(oracle::series_sum(GetParam().digits));

    sim::Run run(const std::function<void(sim::SimulatedPlatform&)>& fault) const {
        sim::Run r{std::make_unique<sim::SimulatedPlatform>(), 0};
        const std::string count = std::to_string(GetParam().digits);
        if (GetParam().to_file) {
            r.platform->set_command_line({count, "pi.txt"});
        } else {
            r.platform->set_command_line({count});
        }
        fault(*r.platform);
        r.exit_code = sim::run(*r.platform);
        return r;
    }

    std::string written(sim::SimulatedPlatform& p) const {
        return GetParam().to_file ? p.file("pi.txt") : expected::screen_digits(p.console);
    }

    // How the console ends: the conversion line, the digits if they were for the screen, then
    // the duration line or the write error or both.
    std::string console_end(size_t kept, bool duration, bool error) const {
        std::string end = kDone + (GetParam().to_file ? "" : text.substr(0, kept));
        if (duration) end += kDurationHeader + expected::time_line("00:00:00");
        if (error) end += kWriteError;
        return end;
    }
};

TEST_P(WriteFaults, AtEveryPointTheRunStopsWithTheBytesBeforeTheFault) {
    const WriteFaultKind& kind = *GetParam().kind;
    const sim::Run clean = run([](sim::SimulatedPlatform&) {});
    ASSERT_EQ(clean.exit_code, 0);
    const std::vector<uint16_t>& counts = clean.platform->write_counts;
    ASSERT_EQ(sum_of(counts, counts.size()), text.size());
    ASSERT_EQ(clean.platform->flushes, kFlushes);
    if (GetParam().digits == 100) {
        ASSERT_EQ(writes_with_bytes(counts), kWritesAt100);
        ASSERT_EQ(text.size(), kBytesAt100);
    }
    const uint32_t points = kind.points(*clean.platform);

    for (uint32_t point = 0;; ++point) {
        SCOPED_TRACE(std::string(kind.name) + " at point " + std::to_string(point));
        const sim::Run r = run([&](sim::SimulatedPlatform& p) { kind.inject(p, point); });
        sim::SimulatedPlatform& p = *r.platform;
        if (r.exit_code == 0) {
            // No point was left to fault: the run is the clean one.
            EXPECT_EQ(point, points);
            EXPECT_EQ(written(p), text);
            EXPECT_EQ(p.write_counts, counts);
            EXPECT_TRUE(p.console.ends_with(console_end(text.size(), true, false))) << p.console;
            break;
        }
        if (point >= points) {
            ADD_FAILURE() << "the run still fails past the last point, with exit code "
                          << int{r.exit_code} << ":\n"
                          << p.console;
            break;
        }
        const Stop stop = kind.stop(counts, point);
        EXPECT_EQ(r.exit_code, 255);
        EXPECT_EQ(written(p), text.substr(0, stop.kept));
        EXPECT_EQ(p.write_counts,
                  std::vector<uint16_t>(counts.begin(),
                                        counts.begin() + static_cast<ptrdiff_t>(stop.writes)));
        EXPECT_TRUE(p.console.ends_with(console_end(stop.kept, stop.after_duration, true)))
            << p.console;
        EXPECT_EQ(p.console.find(kDurationHeader) != std::string::npos, stop.after_duration);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WriteFaults, testing::ValuesIn(write_fault_cases()),
                         [](const testing::TestParamInfo<WriteFaultCase>& info) {
                             return std::string(info.param.kind->name) +
                                    (info.param.to_file ? "ToAFile" : "OnTheScreen") +
                                    std::to_string(info.param.digits);
                         });

}  // namespace
