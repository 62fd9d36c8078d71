// The platform layer: conventional memory, the timer, and the Linux platform's text and files.
#include <fcntl.h>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux_platform.h"
#include "platform/pool.h"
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

// --- the simulated platform's flush -----------------------------------------------------------

// Like the Linux platform's, it gives false after any write that did not write all its bytes, to a
// file or to standard output, whatever went out whole behind it; and it goes on giving false.
TEST(SimulatedFlush, GivesFalseAfterAnyEarlierWriteThatFailed) {
    using Fault = void (*)(sim::SimulatedPlatform&);
    const Fault none = [](sim::SimulatedPlatform&) {};
    const Fault io_error = [](sim::SimulatedPlatform& p) { p.fail_write_at = 0; };
    const Fault short_write = [](sim::SimulatedPlatform& p) { p.short_write_at = 0; };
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
    return std::make_unique<platform::LinuxPlatform>(std::vector<std::string_view>{});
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

uint64_t monotonic_ticks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return platform::ticks_in(static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u +
                              static_cast<uint64_t>(ts.tv_nsec));
}

TEST(LinuxPlatform, TheTickCounterRunsFreeInThePhaseOfTheMonotonicClock) {
    // Read between two readings of the clock, the counter lies between their tick counts: it
    // counts from the clock's origin, not from the program's start.
    const uint64_t before = monotonic_ticks();
    auto p = linux_platform();
    const uint32_t reading = p->read_tick_counter();
    const uint64_t after = monotonic_ticks();
    EXPECT_GE(reading, static_cast<uint32_t>(before));
    EXPECT_LE(reading, static_cast<uint32_t>(after));
    // A platform made later reads the same counter, not one of its own.
    auto later = linux_platform();
    EXPECT_GE(later->read_tick_counter(), reading);
    EXPECT_LE(later->read_tick_counter(), static_cast<uint32_t>(monotonic_ticks()));
}

TEST(LinuxPlatform, ThreadsComeFromRuvaThreadsOrElseTheProcessors) {
    struct Case {
        const char* ruva_threads;
        unsigned processors;
        unsigned threads;
    };
    const Case cases[] = {
        {nullptr, 15, 15},    {nullptr, 1, 1},       {nullptr, 0, 1},
        {nullptr, 1024, 256}, {"1", 15, 1},          {"4", 15, 4},
        {"256", 2, 256},      {"016", 2, 16},        {"", 6, 6},
        {"0", 6, 6},          {"257", 6, 6},         {"-3", 6, 6},
        {"4x", 6, 6},         {" 4", 6, 6},          {"4 ", 6, 6},
        {"+4", 6, 6},         {"99999999999", 6, 6}, {"4294967300", 6, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::threads_from(c.ruva_threads, c.processors), c.threads)
            << (c.ruva_threads ? c.ruva_threads : "(unset)") << " on " << c.processors;
    }
}

TEST(LinuxPlatform, KernelComesFromRuvaKernelWhenItNamesOne) {
    using platform::Kernel;
    const std::pair<const char*, Kernel> cases[] = {
        {nullptr, Kernel::AUTOMATIC},   {"", Kernel::AUTOMATIC},
        {"scalar", Kernel::SCALAR},     {"vector", Kernel::VECTOR},
        {"Scalar", Kernel::AUTOMATIC},  {"vector ", Kernel::AUTOMATIC},
        {"scalars", Kernel::AUTOMATIC}, {"avx512", Kernel::AUTOMATIC},
    };
    for (const auto& [value, kernel] : cases) {
        EXPECT_EQ(platform::kernel_from(value), kernel) << (value ? value : "(unset)");
    }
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
