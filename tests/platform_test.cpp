// The platform layer: conventional memory, the timer, and the Linux platform's text and files.
#include <fcntl.h>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cpu_quota.h"
#include "platform/linux_platform.h"
#include "platform/pool.h"
#include "platform/tick_timer.h"
#include "platform/ticks.h"
#include "shell/cmdline.h"
#include "shell/start.h"
#include "support/binary.h"
#include "support/console_text.h"
#include "support/simulated_platform.h"

namespace {

using platform::ParagraphPool;
using platform::Segment;

constexpr Segment FIRST = 0x0100;

// --- conventional memory ------------------------------------------------------------------

TEST(Pool, TheProgramBlockHoldsTheWholePoolUntilItIsShrunk) {
    ParagraphPool pool(4096, FIRST);
    EXPECT_EQ(pool.block_size(FIRST), 4096u);
    EXPECT_EQ(pool.largest_free(), 0u);
    Segment s = 0;
    EXPECT_FALSE(pool.allocate(1, s));

    ASSERT_TRUE(pool.resize(FIRST, 16));
    EXPECT_EQ(pool.largest_free(), 4096u - 16);
    ASSERT_TRUE(pool.allocate(4096 - 16, s));
    EXPECT_EQ(s, FIRST + 16) << "the first block behind the program's";
    EXPECT_FALSE(pool.allocate(1, s));
}

// A pool of 64 KiB whose program block keeps 16 paragraphs.
class PoolAfterShrink : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pool.resize(FIRST, 16)); }

    Segment take(uint16_t paragraphs) {
        Segment s = 0;
        EXPECT_TRUE(pool.allocate(paragraphs, s)) << paragraphs << " paragraphs";
        return s;
    }

    ParagraphPool pool{4096, FIRST};
};

TEST_F(PoolAfterShrink, ARequestItCannotHoldIsRefusedAndChangesNothing) {
    take(1000);
    const uint32_t free_before = pool.largest_free();
    const uint32_t blocks_before = pool.allocated_blocks();
    Segment s = 0xBEEF;
    EXPECT_FALSE(pool.allocate(static_cast<uint16_t>(free_before + 1), s));
    EXPECT_FALSE(pool.allocate(0xFFFF, s));
    EXPECT_EQ(s, 0xBEEF);
    EXPECT_EQ(pool.largest_free(), free_before);
    EXPECT_EQ(pool.allocated_blocks(), blocks_before);
    EXPECT_EQ(take(static_cast<uint16_t>(free_before)), FIRST + 16 + 1000) << "all of the rest";
}

TEST_F(PoolAfterShrink, TheFirstFreeRunThatFitsIsTaken) {
    const Segment low = take(300);
    take(10);
    const Segment high = take(100);
    take(10);
    pool.release(low);
    pool.release(high);
    // A best fit would take the 100-paragraph hole for both.
    EXPECT_EQ(take(80), low);
    EXPECT_EQ(take(100), low + 80);
    EXPECT_EQ(take(120), low + 180) << "the rest of the low hole, exactly";
    EXPECT_EQ(take(100), high);
}

TEST_F(PoolAfterShrink, AFreedBlockMergesWithBothNeighboursInAnyOrder) {
    std::array<int, 3> order = {0, 1, 2};
    do {
        ParagraphPool p(4096, FIRST);
        ASSERT_TRUE(p.resize(FIRST, 16));
        std::array<Segment, 3> blocks{};
        for (Segment& b : blocks) ASSERT_TRUE(p.allocate(100, b));
        Segment guard = 0;
        ASSERT_TRUE(p.allocate(10, guard));  // keeps the three apart from the free rest
        for (int i : order) ASSERT_TRUE(p.release(blocks[static_cast<size_t>(i)]));
        const std::string name =
            std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
        EXPECT_EQ(p.allocated_blocks(), 2u) << name;
        Segment whole = 0;
        ASSERT_TRUE(p.allocate(300, whole)) << "freed in the order " << name;
        EXPECT_EQ(whole, blocks[0]) << name;
        // And the guard, freed, joins the run before it and the rest behind it.
        ASSERT_TRUE(p.release(whole));
        ASSERT_TRUE(p.release(guard));
        EXPECT_EQ(p.largest_free(), 4096u - 16) << name;
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(Pool, ABlockMayExceed64KiBAndBlocksLieSixteenBytesAParagraphApart) {
    ParagraphPool pool(640 * 1024 / 16, FIRST);
    ASSERT_TRUE(pool.resize(FIRST, 2048));
    Segment big = 0;
    Segment next = 0;
    ASSERT_TRUE(pool.allocate(70160 / 16, big));        // the largest chunk buffer
    ASSERT_TRUE(pool.allocate(128 * 1024 / 16, next));  // 128 KiB
    EXPECT_EQ(next, big + 70160 / 16);
    auto* b = static_cast<uint8_t*>(pool.address(big));
    auto* n = static_cast<uint8_t*>(pool.address(next));
    EXPECT_EQ(n - b, 70160);
    std::memset(b, 0x11, 70160);
    std::memset(n, 0x22, 128 * 1024);
    EXPECT_EQ(b[70159], 0x11);
    EXPECT_EQ(n[128 * 1024 - 1], 0x22);
    EXPECT_EQ(static_cast<uint8_t*>(pool.address(big + 1)) - b, 16);
    EXPECT_EQ(pool.block_size(next), 8192u);
}

TEST_F(PoolAfterShrink, ResizeGrowsIntoAFreeNeighbourAndShrinkingGivesMemoryBack) {
    const Segment a = take(100);
    const Segment b = take(100);
    const Segment c = take(100);
    const uint32_t rest = pool.largest_free();

    EXPECT_FALSE(pool.resize(a, 101)) << "its neighbour is allocated";
    EXPECT_EQ(pool.block_size(a), 100u);

    ASSERT_TRUE(pool.release(b));
    EXPECT_FALSE(pool.resize(a, 201)) << "the free neighbour is one paragraph short";
    EXPECT_EQ(pool.block_size(a), 100u);
    ASSERT_TRUE(pool.resize(a, 150));
    EXPECT_EQ(pool.block_size(a), 150u);
    EXPECT_EQ(take(50), a + 150) << "the neighbour's remainder is still free";
    ASSERT_TRUE(pool.release(a + 150));
    ASSERT_TRUE(pool.resize(a, 200)) << "the whole neighbour";
    EXPECT_EQ(pool.allocated_blocks(), 3u);  // program, a, c

    // Shrinking c gives its tail back, merged with the free rest behind it.
    ASSERT_TRUE(pool.resize(c, 30));
    EXPECT_EQ(pool.block_size(c), 30u);
    EXPECT_EQ(pool.largest_free(), rest + 70);
    // Shrinking a leaves a hole just below c.
    ASSERT_TRUE(pool.resize(a, 40));
    EXPECT_EQ(take(160), a + 40);
}

TEST_F(PoolAfterShrink, ASegmentThatNamesNoAllocatedBlockIsLeftAlone) {
    const Segment a = take(100);
    const Segment b = take(100);
    ASSERT_TRUE(pool.release(b));
    const uint32_t free_before = pool.largest_free();
    for (Segment s : {Segment(a + 1), b, Segment(FIRST - 1), Segment(0)}) {
        EXPECT_FALSE(pool.release(s)) << s;
        EXPECT_FALSE(pool.resize(s, 10)) << s;
    }
    EXPECT_EQ(pool.block_size(a), 100u);
    EXPECT_EQ(pool.largest_free(), free_before);
    EXPECT_EQ(pool.allocated_blocks(), 2u);
}

// --- the timer ----------------------------------------------------------------------------

TEST(Ticks, NanosecondsBecomeWholeTicksAt91EveryFiveSeconds) {
    struct Case {
        uint64_t ns;
        uint64_t ticks;
    };
    const Case cases[] = {
        {0, 0},
        {54'945'054, 0},  // a tick lasts 54,945,054.9... ns
        {54'945'055, 1},
        {1'000'000'000, 18},
        {4'999'999'999, 90},
        {5'000'000'000, 91},
        {86'400'000'000'000, 1'572'480},           // a day, and the count goes on past midnight
        {172'800'000'000'000, 3'144'960},          // two days
        {202'711'473'337'467'600, 3'689'348'814},  // where ns * 91 leaves 64 bits
        {235'987'214'065'934'065, 4'294'967'295},
        {235'987'214'065'934'066, 4'294'967'296},  // 2^32 ticks, some 7.5 years
        {18'446'744'073'709'551'615u, 335'730'742'141},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ticks_in(c.ns), c.ticks) << c.ns;
}

TEST(Ticks, TheConversionIsExactAgainstGmpOverTheWholeRange) {
    std::mt19937_64 random(20260101);
    for (int i = 0; i < 20000; ++i) {
        // Spans of every magnitude, from nanoseconds to centuries.
        const uint64_t ns = random() >> (random() % 64);
        mpz_class exact = mpz_class(std::to_string(ns)) * 91 / mpz_class("5000000000");
        ASSERT_EQ(std::to_string(platform::ticks_in(ns)), exact.get_str()) << ns;
    }
}

// Where each tick begins: the first nanosecond at which ticks_in reaches the count, over the
// whole range of counts whose span fits 64 bits.
TEST(Ticks, EachTickBeginsAtTheFirstNanosecondThatHoldsIt) {
    constexpr uint64_t kLast = platform::ticks_in(UINT64_MAX);
    std::mt19937_64 random(18);
    std::vector<uint64_t> counts{1, 2, 90, 91, 92, 182, kLast};
    for (int i = 0; i < 20000; ++i) counts.push_back(1 + (random() >> (random() % 64)) % kLast);
    EXPECT_EQ(platform::span_of(0), 0u);
    EXPECT_EQ(platform::span_of(1), 54'945'055u);
    EXPECT_EQ(platform::span_of(91), 5'000'000'000u);
    for (const uint64_t k : counts) {
        ASSERT_EQ(platform::ticks_in(platform::span_of(k)), k) << k;
        ASSERT_EQ(platform::ticks_in(platform::span_of(k) - 1), k - 1) << k;
    }
}

// --- the simulated platform's flush -----------------------------------------------------------

// Like the Linux platform's, it gives false after any write that did not write all its bytes, to a
// file or to standard output, whatever went out whole behind it; and it goes on giving false.
TEST(SimulatedFlush, GivesFalseAfterAnyEarlierWriteThatFailed) {
    using Fault = void (*)(sim::SimulatedPlatform&);
    const Fault none = [](sim::SimulatedPlatform&) {};
    const Fault io_error = [](sim::SimulatedPlatform& p) { p.write_fault.at = 0; };
    const Fault short_write = [](sim::SimulatedPlatform& p) { p.short_write_fault.at = 0; };
    const Fault full_disk = [](sim::SimulatedPlatform& p) { p.disk_capacity = 3; };
    struct Case {
        const char* name;
        Fault fault;
        bool to_file;
        uint16_t first, second;  // what the two writes of six bytes give
    };
    const Case cases[] = {
        {"no fault, a file", none, true, 6, 6},
        {"no fault, standard output", none, false, 6, 6},
        {"I/O error, a file", io_error, true, 0, 6},
        {"I/O error, standard output", io_error, false, 0, 6},
        {"short write, a file", short_write, true, 3, 6},
        {"short write, standard output", short_write, false, 3, 6},
        {"full disk", full_disk, true, 3, 0},
    };
    const uint8_t digits[] = {'1', '4', '1', '5', '9', ' '};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimulatedPlatform p;
        c.fault(p);
        platform::Handle h = platform::STDOUT_HANDLE;
        if (c.to_file) {
            ASSERT_TRUE(p.create_file("pi.txt", h));
        }
        EXPECT_EQ(p.write_handle(h, digits, 6), c.first);
        EXPECT_EQ(p.write_handle(h, digits, 6), c.second);
        const bool whole = c.first == 6 && c.second == 6;
        EXPECT_EQ(p.flush(), whole);
        EXPECT_EQ(p.flush(), whole);
    }
}

// --- the Linux platform -------------------------------------------------------------------

std::unique_ptr<platform::LinuxPlatform> linux_platform() {
    return std::make_unique<platform::LinuxPlatform>(std::span<char* const>{});
}

TEST(LinuxPlatform, ConventionalMemoryIs640KiBHeldByTheProgramAtStart) {
    auto p = linux_platform();
    Segment s = 0;
    EXPECT_FALSE(p->allocate_memory(1, s));
    p->resize_memory(p->psp_segment(), 2048);
    ASSERT_TRUE(p->allocate_memory(40960 - 2048, s));
    EXPECT_EQ(s, p->psp_segment() + 2048);
    EXPECT_FALSE(p->allocate_memory(1, s));
    p->free_memory(s);
    EXPECT_TRUE(p->allocate_memory(40960 - 2048, s)) << "given back by free";
}

// The timer's first tick comes at once after the program's first read, which starts it: the very
// next read gives 1, however long the system keeps the program from running between the two. A
// timer in the phase of the clock, or of the program's start, gives 0 there until its first
// tick, up to a whole tick later: three fresh platforms in a row give 1 by such a timer's luck
// only if each time its edge falls between two reads that follow each other at once.
TEST(LinuxPlatform, TheTickCountersFirstTickComesAtOnceAfterTheFirstRead) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto p = linux_platform();
        ASSERT_EQ(p->read_tick_counter(), 0u);
        EXPECT_EQ(p->read_tick_counter(), 1u) << "attempt " << attempt;
    }
}

// Readings taken at moments spread over a second, each between two readings of the
// clock, the first two at once: between any two of them the count has never fallen, never runs
// ahead of the clock, and but for the second it has risen by the real span in ticks, give or take
// one. The timer's thread computes each count from the clock, so a wake that the system gives it
// late (on a processor shared with busy jobs, as late as they keep it) leaves the count standing
// past the edge where it should have stepped, never gives it another value: how long a reading's
// count stood past that edge is seen from the reading itself, and allowed for. That a count is
// the clock's, not merely late, is seen at the steps after the readings: the count that the
// thread sets at a step is the clock's at that moment, at one of three steps at least (a thread
// put off between its reading of the clock and its store may set a count that is already old).
// The same holds for the timer that counts from the clock when it has no thread, whose first
// tick also comes at once: the read after the first gives 1.
TEST(TickTimer, EverySpanInTicksIsWithinOneTickOfTheRealSpan) {
    struct Reading {
        uint64_t before_ns;
        uint32_t count;
        uint64_t after_ns;
    };
    const auto tick = static_cast<double>(platform::span_of(1));
    for (const bool own_thread : {true, false}) {
        SCOPED_TRACE(own_thread ? "with its thread" : "from the clock");
        platform::TickTimer timer(own_thread);
        std::vector<Reading> readings;
        std::mt19937 random(1821);
        const auto take = [&] {
            Reading r{platform::monotonic_ns(), timer.read(), 0};
            r.after_ns = platform::monotonic_ns();
            return r;
        };
        const uint64_t start = platform::monotonic_ns();
        while (readings.empty() || readings.back().after_ns - start < 1'000'000'000) {
            readings.push_back(take());
            if (readings.size() == 1) {
                ASSERT_EQ(readings.back().count, 0u);
                // Kept for the check that the count never falls, as the thread starts; left out of
                // the spans (the first tick's 1 at once).
                readings.push_back(take());
                ASSERT_EQ(readings.back().count, 1u) << "the first tick comes at once";
            }
            const timespec pause{0, static_cast<long>(random() % 9'000'000)};
            nanosleep(&pause, nullptr);
        }
        // The timer's phase is the moment of its first read, within the first reading, which
        // starts the thread and may itself be kept long on a busy processor. How long a count
        // stood past its edge is taken from the earliest phase, so that it is never less than
        // it was: the bounds below are loosened by the first reading's length at most.
        const uint64_t phase_earliest = readings.front().before_ns;
        const uint64_t phase_latest = readings.front().after_ns;
        const auto stale = [&](const Reading& r) {
            const uint64_t edge = phase_earliest + platform::span_of(r.count);
            return static_cast<double>(r.before_ns > edge ? r.before_ns - edge : 0);
        };
        for (size_t i = 0; i < readings.size(); ++i) {
            const Reading& a = readings[i];
            ASSERT_LE(a.count, 1 + platform::ticks_in(a.after_ns - phase_earliest)) << i;
            for (size_t j = i + 1; j < readings.size(); ++j) {
                const Reading& b = readings[j];
                const double ticks = b.count - a.count;
                const auto shortest = static_cast<double>(b.before_ns - a.after_ns);
                const auto longest = static_cast<double>(b.after_ns - a.before_ns);
                ASSERT_GE(b.count, a.count) << i << " to " << j;
                if (i == 1 || j == 1) continue;
                ASSERT_LE(ticks * tick, longest + tick + stale(a)) << i << " to " << j;
                ASSERT_GE(ticks * tick, shortest - tick - stale(b)) << i << " to " << j;
            }
        }
        // Between the last reading of the old count and the first of the new one, the count
        // became the clock's: no less than the clock's count at the first of them.
        int64_t behind = INT64_MAX;
        Reading seen = take();
        for (int step = 0; step < 3; ++step) {
            Reading stepped = take();
            while (stepped.count == seen.count) {
                seen = stepped;
                stepped = take();
            }
            const auto due =
                static_cast<int64_t>(1 + platform::ticks_in(seen.before_ns - phase_latest));
            behind = std::min(behind, due - static_cast<int64_t>(stepped.count));
            ASSERT_LE(stepped.count, 1 + platform::ticks_in(stepped.after_ns - phase_earliest));
            seen = stepped;
        }
        EXPECT_LE(behind, 0) << "ticks behind the clock at its steps";
        ASSERT_GT(seen.count, 15u) << "too few ticks in 1 s";
    }
}

TEST(LinuxPlatform, ThreadsComeFromTheProcessors) {
    const std::pair<unsigned, unsigned> cases[] = {
        {15, 15}, {1, 1}, {0, 1}, {256, 256}, {1024, 256}};
    for (const auto& [processors, threads] : cases) {
        EXPECT_EQ(platform::processor_threads(processors, 0), threads) << processors;
    }
}

// A CPU quota of Q processors allows ceil(Q) threads.
TEST(LinuxPlatform, ACpuQuotaOfQProcessorsAllowsCeilQThreads) {
    struct Case {
        unsigned processors;
        platform::CpuQuotaTexts files;
        unsigned threads;
    };
    const Case cases[] = {
        {15, {}, 15},                                // no cgroup files
        {15, {"max 100000\n"}, 15},                  // v2, no limit
        {15, {"150000 100000\n"}, 2},                // 1.5 processors
        {15, {"100000 100000\n"}, 1},                // one, exactly
        {15, {"100001 100000\n"}, 2},                // just above one
        {15, {"50000 100000\n"}, 1},                 // below one
        {15, {"1000 1000000\n"}, 1},                 // far below one
        {15, {"4000000 100000\n"}, 15},              // above the processors
        {4, {"800000 200000\n"}, 4},                 // exactly the processors
        {15, {nullptr, "-1\n", "100000\n"}, 15},     // v1, no limit
        {15, {nullptr, "250000\n", "100000\n"}, 3},  // v1, 2.5 processors
        {15, {nullptr, "30000\n", "100000\n"}, 1},   // v1, below one
        {15, {nullptr, "250000\n", nullptr}, 15},    // v1 without its period
        {15, {"max\n"}, 15},                         // unreadable: no limit
        {15, {"150000 0\n"}, 15},                    // a period of 0: no limit
        {15, {"15x000 100000\n"}, 15},               // not a number: no limit
    };
    for (const Case& c : cases) {
        const unsigned quota = platform::quota_processors(c.files);
        EXPECT_EQ(platform::processor_threads(c.processors, quota), c.threads)
            << c.processors << ", " << (c.files.cpu_max ? c.files.cpu_max : "")
            << (c.files.cfs_quota_us ? c.files.cfs_quota_us : "") << " over "
            << (c.files.cfs_period_us ? c.files.cfs_period_us : "");
    }
}

// mountinfo shows a blank, a TAB, a line end and a backslash of a path as \040, \011, \012 and
// \134, so that blanks can part its fields; a cgroup file system mounted at such a path, or with
// such a root, still gives its quota. The fixture is a cgroup tree in a folder, its files where
// the mount line says they are; /proc/self/cgroup shows the cgroup's own path as it is.
TEST(LinuxPlatform, ACpuQuotaIsFoundUnderAMountPointWhosePathMountinfoEscapes) {
    auto escaped = [](const std::string& path) {
        std::string shown;
        for (const char c : path) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
                char code[5];
                std::snprintf(code, sizeof code, "\\%03o", static_cast<unsigned>(c));
                shown += code;
            } else {
                shown += c;
            }
        }
        return shown;
    };
    struct Case {
        const char* mount;   // the mount point below the fixture's folder
        const char* root;    // the mount's root, as in a container that sees its host's path
        const char* cgroup;  // the process's cgroup, as /proc/self/cgroup shows it
        bool v2;
        unsigned processors;
    };
    const Case cases[] = {
        {"cgroup", "/", "/app", true, 2},  // no escape at all
        {"cgroup fs", "/", "/app", true, 2},
        {"tab\there", "/", "/app", true, 2},
        {"line\nend", "/", "/app", true, 2},
        {"back\\slash", "/", "/app", true, 2},
        {"a \\ b\t\n", "/", "/app", true, 2},
        {"cgroup fs", "/", "/app", false, 3},
        {"cgroup fs", "/host root", "/host root/app", true, 2},
        {"cgroup fs", "/", "/my app", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mounted at \"" << c.mount << "\", root \"" << c.root << "\", cgroup \""
                     << c.cgroup << "\", v" << (c.v2 ? 2 : 1));
        e2e::TempDir dir;
        const std::filesystem::path mount = dir.path() / c.mount;
        const std::string below = std::string(c.cgroup).substr(std::string(c.root).size());
        const std::filesystem::path leaf =
            mount.string() + (below.starts_with("/") ? "" : "/") + below;
        std::filesystem::create_directories(leaf);
        auto put = [](const std::filesystem::path& file, const char* text) {
            std::FILE* f = std::fopen(file.c_str(), "w");
            ASSERT_NE(f, nullptr) << file;
            std::fputs(text, f);
            std::fclose(f);
        };
        std::string mounts = "25 1 0:23 / / rw,relatime - ext4 /dev/sda1 rw\n";
        std::string cgroups;
        if (c.v2) {
            put(mount / "cpu.max", "max 100000\n");
            put(leaf / "cpu.max", "150000 100000\n");
            mounts += "36 25 0:32 " + escaped(c.root) + " " + escaped(mount.string()) +
                      " rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
            cgroups = std::string("0::") + c.cgroup + "\n";
        } else {
            put(leaf / "cpu.cfs_quota_us", "250000\n");
            put(leaf / "cpu.cfs_period_us", "100000\n");
            mounts += "36 25 0:32 " + escaped(c.root) + " " + escaped(mount.string()) +
                      " rw,nosuid - cgroup cgroup rw,cpu,cpuacct\n";
            cgroups = std::string("5:memory:/other\n4:cpu,cpuacct:") + c.cgroup + "\n";
        }
        EXPECT_EQ(platform::quota_processors_of(cgroups, mounts), c.processors) << mounts;
    }
}

// What the computation can use bounds what it gets; the environment plays no part (RUVA_THREADS
// is the run's option, run_options_test.cpp).
TEST(LinuxPlatform, AComputationGetsNoMoreThreadsThanItCanUse) {
    auto p = linux_platform();
    ASSERT_EQ(::setenv("RUVA_THREADS", "200", 1), 0);
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const auto processors = static_cast<unsigned>(CPU_COUNT(&set));
    EXPECT_EQ(p->thread_count(1), 1u);
    EXPECT_GE(p->thread_count(3), 1u);
    EXPECT_LE(p->thread_count(3), std::min(3u, processors));
    EXPECT_LE(p->thread_count(1000), processors);
    ::unsetenv("RUVA_THREADS");
}

TEST(LinuxPlatform, WorkersRunTheirJobsAndTheirMemoryIsAligned) {
    auto p = linux_platform();
    std::atomic<int> done{0};
    constexpr int kWorkers = 5;
    for (int i = 0; i < kWorkers; ++i) {
        ASSERT_TRUE(p->start_worker(
            [](void* context) { ++*static_cast<std::atomic<int>*>(context); }, &done));
    }
    p->join_workers();
    EXPECT_EQ(done.load(), kWorkers);
    void* memory = p->worker_memory(100000);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 64, 0u);
    std::memset(memory, 0, 100000);
    p->free_worker_memory(memory);
}

// The workers of one job wait for the next: a second job runs on the threads of the first, a
// larger one on those and new ones, and after each join every job's work is there to read.
// A worker's memory given back serves the next request, grown where the request is larger, with
// what the last job left in it: its pages stay mapped from one job to the next.
TEST(LinuxPlatform, WorkerMemoryGivenBackServesTheNextJobAsItWas) {
    auto p = linux_platform();
    constexpr size_t kSmall = 3 * 4096 + 100, kLarge = 200 * 4096;
    uint8_t* first = static_cast<uint8_t*>(p->worker_memory(kSmall));
    uint8_t* second = static_cast<uint8_t*>(p->worker_memory(kSmall));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second) << "a block taken is not handed out twice";
    std::memset(first, 0x5A, kSmall);
    p->free_worker_memory(first);
    EXPECT_EQ(p->worker_memory(kSmall), first);
    p->free_worker_memory(first);
    uint8_t* grown = static_cast<uint8_t*>(p->worker_memory(kLarge));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 64, 0u);
    EXPECT_TRUE(std::all_of(grown, grown + kSmall, [](uint8_t b) { return b == 0x5A; }));
    std::memset(grown, 0, kLarge);
    p->free_worker_memory(grown);
    p->free_worker_memory(second);
}

TEST(Threads, TheLinuxPlatformsWorkersServeOneJobAfterAnother) {
    struct Job {
        pthread_t thread;
        uint64_t sum = 0;
    };
    auto p = linux_platform();
    std::vector<pthread_t> first;
    for (const int workers : {5, 5, 7, 2}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        std::vector<Job> jobs(static_cast<size_t>(workers));
        for (Job& job : jobs) {
            ASSERT_TRUE(p->start_worker(
                [](void* context) {
                    Job& j = *static_cast<Job*>(context);
                    j.thread = pthread_self();
                    for (uint64_t i = 1; i <= 100000; ++i) j.sum += i;
                },
                &job));
        }
        p->join_workers();
        std::vector<pthread_t> threads;
        for (const Job& job : jobs) {
            EXPECT_EQ(job.sum, 5000050000u);
            threads.push_back(job.thread);
        }
        if (first.empty()) first = threads;
        for (size_t i = 0; i < threads.size(); ++i) {
            for (size_t j = 0; j < i; ++j) EXPECT_FALSE(pthread_equal(threads[i], threads[j]));
        }
        size_t kept = 0;
        for (const pthread_t t : threads) {
            for (const pthread_t f : first) kept += pthread_equal(t, f) ? 1 : 0;
        }
        EXPECT_EQ(kept, std::min(threads.size(), first.size()));
    }
}

TEST(LinuxPlatform, TheHostPassesTheVersionAndBothProcessorTests) {
    EXPECT_EXIT(
        {
            auto p = linux_platform();
            platform::install(*p);
            NODOS1();
            IS386();
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

// Standard output sent to a file for the life of the object.
class CapturedStdout {
public:
    explicit CapturedStdout(const std::filesystem::path& file) {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~CapturedStdout() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

private:
    int saved_;
};

TEST(LinuxPlatform, MessagesShowAsUtf8AndDigitsKeepTheirPlaceAmongThem) {
    e2e::TempDir dir;
    {
        auto p = linux_platform();
        CapturedStdout captured(dir.path() / "out");
        p->print_string(SCRNOUT.data());
        ASSERT_EQ(p->write_handle(platform::STDOUT_HANDLE,
                                  reinterpret_cast<const uint8_t*>(" 3.\r\n 14159"), 11),
                  11);
        p->print_string(PROMPT2.data());  // the buffered digits go out first
        p->print_char(0x82);
        p->print_char('\a');
        const uint8_t high[] = {0x80, 0x82, 0xE3, 0xFF};
        ASSERT_EQ(p->write_handle(platform::STDOUT_HANDLE, high, 4), 4);
        EXPECT_TRUE(p->flush());
    }
    EXPECT_EQ(dir.read("out"), expected::utf8(expected::kScreen) + " 3.\r\n 14159" +
                                   expected::utf8(expected::kPromptEnd) +
                                   "\xC3\xA9\a"
                                   "\x80\x82\xE3\xFF");
}

TEST(LinuxPlatform, BytesWrittenToAFileAreNeverTranslated) {
    e2e::TempDir dir;
    std::string all;
    for (unsigned b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    {
        auto p = linux_platform();
        platform::Handle h = 0;
        const std::string path = (dir.path() / "bytes").string();
        ASSERT_TRUE(p->create_file(path.c_str(), h));
        EXPECT_GT(h, 2) << "a created file is never a standard descriptor";
        const auto* bytes = reinterpret_cast<const uint8_t*>(all.data());
        ASSERT_EQ(p->write_handle(h, bytes, 128), 128);
        ASSERT_EQ(p->write_handle(h, bytes + 128, 128), 128);
        EXPECT_TRUE(p->flush());
        ::close(h);
    }
    EXPECT_EQ(dir.read("bytes"), all);
}

TEST(LinuxPlatform, CreateEmptiesAnExistingFileAndFailsWhereNoFileCanBe) {
    e2e::TempDir dir;
    {
        std::FILE* f = std::fopen((dir.path() / "old.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("earlier digits", f);
        std::fclose(f);
    }
    auto p = linux_platform();
    platform::Handle h = 0;
    const std::string old_path = (dir.path() / "old.txt").string();
    ASSERT_TRUE(p->create_file(old_path.c_str(), h));
    ::close(h);
    EXPECT_TRUE(dir.exists("old.txt"));
    EXPECT_EQ(dir.read("old.txt"), "");

    const std::string missing = (dir.path() / "no-such-folder" / "pi.txt").string();
    EXPECT_FALSE(p->create_file(missing.c_str(), h));
    EXPECT_FALSE(p->create_file(dir.path().c_str(), h)) << "a folder is not a file";
}

}  // namespace
