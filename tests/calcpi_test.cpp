// The timed computation over the simulated platform: sizing, the four work buffers, the two
// tick readings around the series, and the refused allocation.
#include "engine/calcpi.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/runvars.h"
#include "engine/reference/series.h"
#include "support/console_text.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

constexpr uint16_t kProgramParagraphs = 0x800;  // the program's block after its shrink
constexpr uint32_t kFresh = 0xA5A5A5A5u;        // what the pool's memory holds before use

std::string hex4(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

// The simulated platform, installed, with the program's block already shrunk; from then on it
// keeps the events of the computation: its memory requests, frees and tick readings, in order.
struct ShrunkPlatform {
    explicit ShrunkPlatform(uint32_t pool_paragraphs = 640 * 1024 / 16) : sim(pool_paragraphs) {
        sim.resize_memory(sim.psp_segment(), kProgramParagraphs);
        sim.keep_events = true;
        platform::install(sim);
    }

    sim::SimulatedPlatform sim;

    const uint32_t* words_at(platform::Segment s) {
        return static_cast<const uint32_t*>(sim.segment_address(s));
    }
};

constexpr platform::Segment kFirstFree = 0x0100 + kProgramParagraphs;

// The ratio 33219281 / 320000000 lies just above log 10 / log 2^32, so the count it gives is the
// fewest words that hold every value below 10^(DIGITS+4), or one word more where the product
// (DIGITS + 4) * ratio has just passed a whole number that the exact quotient has not reached.
// Over the accepted counts that happens once: at 103165, 103169 * ratio = 10710.0000047 while
// the exact quotient is 10709.9999882.
constexpr uint32_t kOneWordOver = 103165;

TEST(CalcGoogolLen, EveryAcceptedCountGetsTheFewestWordsThatHoldItsValues) {
    // G words hold every value below 10^(DIGITS+4) exactly when 10^(DIGITS+4) has at most 32G
    // bits (it is never a power of two); the power of ten is carried up one decimal at a time.
    mpz_class p = oracle::ten_to(5 + 4);
    uint32_t mismatches = 0;
    for (uint32_t d = 5; d <= 157823; ++d, p *= 10) {
        const auto fewest = static_cast<uint32_t>((mpz_sizeinbase(p.get_mpz_t(), 2) + 31) / 32);
        const uint32_t expected = fewest + (d == kOneWordOver ? 1 : 0);
        DIGITS = d;
        CALCGOOGOLLEN();
        if (GOOGOLLEN != expected && ++mismatches <= 5) {
            ADD_FAILURE() << "DIGITS " << d << ": GOOGOLLEN " << GOOGOLLEN << ", fewest " << fewest;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // One full 64 KB block from 157813 to the largest accepted count, and one word more behind.
    for (uint32_t d = 157812; d <= 157823; ++d) {
        DIGITS = d;
        CALCGOOGOLLEN();
        EXPECT_EQ(GOOGOLLEN, d == 157812 ? 16383 : d == 157823 ? 16385 : 16384) << "DIGITS " << d;
    }
}

TEST(CalcGoogolLen, KnownSizesAgreeWithTheOracle) {
    const struct {
        uint32_t digits;
        uint16_t words;
    } cases[] = {{5, 1},      {8, 2},      {15, 2},         {16, 3},         {100, 11},
                 {1000, 105}, {5000, 520}, {100000, 10382}, {157813, 16384}, {157822, 16384}};
    for (const auto& c : cases) {
        DIGITS = c.digits;
        CALCGOOGOLLEN();
        EXPECT_EQ(GOOGOLLEN, c.words) << "DIGITS " << c.digits;
        EXPECT_EQ(oracle::words_for(c.digits), c.words) << "DIGITS " << c.digits;
    }
    DIGITS = kOneWordOver;
    CALCGOOGOLLEN();
    EXPECT_EQ(GOOGOLLEN, 10711);
    EXPECT_EQ(oracle::words_for(kOneWordOver), 10710u);
}

// The four blocks, up to the largest size: GOOGOLLEN words each made up to whole paragraphs,
// obtained in the order sum, term, power, scale, and cleared over exactly GOOGOLLEN words.
TEST(AllocGoogol, FourBlocksOfTheBufferSizeClearedOverTheirWords) {
    const struct {
        uint32_t digits;
        uint16_t paragraphs;
    } cases[] = {{8, 1}, {16, 1}, {100, 3}, {1000, 27}, {5000, 130}, {157822, 4096}};
    for (const auto& c : cases) {
        ShrunkPlatform dos;
        DIGITS = c.digits;
        CALCGOOGOLLEN();
        const std::array<platform::Segment, 4> blocks = ALLOCGOOGOL();
        CLEARGOOGOL(blocks);
        std::vector<std::string> expected;
        for (int i = 0; i < 4; ++i) {
            const auto at = static_cast<platform::Segment>(kFirstFree + i * c.paragraphs);
            EXPECT_EQ(blocks[i], at) << "DIGITS " << c.digits << ", block " << i;
            EXPECT_EQ(dos.sim.pool().block_size(blocks[i]), c.paragraphs);
            expected.push_back("allocate " + std::to_string(c.paragraphs) + " at " + hex4(at));
            const uint32_t* w = dos.words_at(blocks[i]);
            for (uint32_t j = 0; j < GOOGOLLEN; ++j) ASSERT_EQ(w[j], 0u) << "word " << j;
            for (uint32_t j = GOOGOLLEN; j < 4u * c.paragraphs; ++j) EXPECT_EQ(w[j], kFresh);
        }
        EXPECT_EQ(dos.sim.events, expected);
    }
}

struct ComputationCase {
    uint32_t digits;
    uint16_t paragraphs;
};

void PrintTo(const ComputationCase& c, std::ostream* os) { *os << "DIGITS " << c.digits; }

class CalcPiAt : public testing::TestWithParam<ComputationCase> {};

// The whole computation: buffers obtained and cleared before the first reading, the series
// between the readings, the scale, power and term buffers freed after the second, and only the
// sum buffer left, holding the exact sum.
TEST_P(CalcPiAt, TimesTheSeriesAloneAndHandsBackOnlyTheSum) {
    const ComputationCase c = GetParam();
    ShrunkPlatform dos;
    std::array<platform::Segment, 4> at{};
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<platform::Segment>(kFirstFree + i * c.paragraphs);
    const mpz_class expected_sum = oracle::series_sum(c.digits);
    std::vector<mpz_class> sum_at_tick;
    // At each reading, before it is taken.
    dos.sim.ticks = [&, reading = dos.sim.ticks] {
        if (sum_at_tick.empty()) {
            EXPECT_EQ(work_buffers.sum, dos.words_at(at[0]));
            EXPECT_EQ(work_buffers.term, dos.words_at(at[1]));
            EXPECT_EQ(work_buffers.power, dos.words_at(at[2]));
            EXPECT_EQ(work_buffers.scale, dos.words_at(at[3]));
            for (const GOOGOL b :
                 {work_buffers.sum, work_buffers.term, work_buffers.power, work_buffers.scale}) {
                EXPECT_EQ(oracle::from_words(b, GOOGOLLEN), 0);
            }
        }
        sum_at_tick.push_back(oracle::from_words(work_buffers.sum, GOOGOLLEN));
        return reading();
    };
    DIGITS = c.digits;
    const SumBuffer sum = CALCPI();

    const std::string p = std::to_string(c.paragraphs);
    const std::vector<std::string> expected_log = {
        "allocate " + p + " at " + hex4(at[0]),
        "allocate " + p + " at " + hex4(at[1]),
        "allocate " + p + " at " + hex4(at[2]),
        "allocate " + p + " at " + hex4(at[3]),
        "tick",
        "tick",
        "free " + hex4(at[3]),
        "free " + hex4(at[2]),
        "free " + hex4(at[1]),
    };
    EXPECT_EQ(dos.sim.events, expected_log);
    ASSERT_EQ(sum_at_tick.size(), 2u);
    EXPECT_EQ(sum_at_tick[0], 0);
    EXPECT_TRUE(sum_at_tick[1] == expected_sum);

    EXPECT_EQ(GOOGOLLEN, oracle::words_for(c.digits));
    EXPECT_EQ(sum.segment, at[0]);
    EXPECT_EQ(sum.words, dos.words_at(at[0]));
    EXPECT_TRUE(oracle::from_words(sum.words, GOOGOLLEN) == expected_sum);
    // The program's block and the sum buffer; the rest of the pool is one free run again.
    platform::ParagraphPool& pool = dos.sim.pool();
    EXPECT_EQ(pool.allocated_blocks(), 2u);
    EXPECT_EQ(pool.block_size(sum.segment), c.paragraphs);
    EXPECT_EQ(pool.largest_free(), pool.size() - kProgramParagraphs - c.paragraphs);
    // The words behind the least significant one belong to no GOOGOL.
    for (uint32_t j = GOOGOLLEN; j < 4u * c.paragraphs; ++j) EXPECT_EQ(sum.words[j], kFresh);
    EXPECT_TRUE(dos.sim.console.empty());
}

INSTANTIATE_TEST_SUITE_P(Digits, CalcPiAt,
                         testing::Values(ComputationCase{8, 1}, ComputationCase{15, 1},
                                         ComputationCase{44, 2}, ComputationCase{1000, 27}),
                         [](const testing::TestParamInfo<ComputationCase>& info) {
                             return "D" + std::to_string(info.param.digits);
                         });

TEST(CalcPi, ElapsedTicksAreEndMinusStartModulo2To32) {
    const struct {
        uint32_t start;
        uint32_t end;
        uint32_t ticks;
    } cases[] = {
        {1000, 1000, 0},                 // the series ends within the tick it began in
        {1000, 1273, 273},               //
        {0xFFFFFFF0u, 0x0000000Fu, 31},  // the count wraps past 2^32
        {0x001800AFu, 2, 0xFFE7FF53u},   // the midnight reset: a value just below 2^32
    };
    for (const auto& c : cases) {
        ShrunkPlatform dos;
        const std::array<uint32_t, 2> script = {c.start, c.end};
        dos.sim.ticks = [&] { return script.at(dos.sim.tick_readings); };
        DIGITS = 8;
        CALCPI();
        EXPECT_EQ(dos.sim.tick_readings, 2u);
        EXPECT_EQ(TICK, c.ticks) << c.start << " to " << c.end;
    }
}

// A refused request ends the program on the spot: the message, CR LF, exit code 255, nothing of
// the series, and the blocks already obtained are not given back.
TEST(CalcPi, RefusedAllocationEndsTheRunWithNoMemory) {
    constexpr uint16_t kParagraphs = 27;  // DIGITS 1000
    const struct {
        const char* what;
        uint32_t pool;
        std::optional<uint32_t> refuse;
        uint32_t obtained;
    } cases[] = {
        {"room for two buffers", kProgramParagraphs + 2 * kParagraphs + kParagraphs - 1, {}, 2},
        {"first request refused", 640 * 1024 / 16, 0, 0},
        {"second request refused", 640 * 1024 / 16, 1, 1},
        {"third request refused", 640 * 1024 / 16, 2, 2},
        {"fourth request refused", 640 * 1024 / 16, 3, 3},
    };
    // On four threads with the series begun early, the same; and its workers are stopped before
    // the program ends, so that none is left running and no worker memory is held.
    for (const auto& c : cases)
        for (const bool begun_early : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (begun_early ? ", begun early" : ""));
            ShrunkPlatform dos(c.pool);
            dos.sim.allocation_fault.at = c.refuse;
            DIGITS = 1000;
            if (begun_early) {
                dos.sim.threads = 4;
                begin_series_early(0);
            }
            std::optional<uint8_t> exit_code;
            try {
                CALCPI();
            } catch (const sim::RunEnded& ended) {
                exit_code = ended.exit_code;
            }
            EXPECT_EQ(exit_code, 255);
            EXPECT_EQ(dos.sim.console, expected::kNoMemory);
            EXPECT_EQ(dos.sim.allocation_requests, c.obtained + 1);
            EXPECT_EQ(dos.sim.tick_readings, 0u);
            EXPECT_EQ(dos.sim.pool().allocated_blocks(), 1 + c.obtained);
            for (uint32_t i = 0; i < c.obtained; ++i) {
                const auto at = static_cast<platform::Segment>(kFirstFree + i * kParagraphs);
                EXPECT_EQ(dos.sim.pool().block_size(at), kParagraphs);
                EXPECT_EQ(dos.words_at(at)[0], kFresh);  // not even cleared
            }
            // The requests granted, the refused one, then only the message and the exit.
            std::vector<std::string> events;
            for (uint32_t i = 0; i < c.obtained; ++i) {
                events.push_back("allocate 27 at " + hex4(static_cast<platform::Segment>(
                                                         kFirstFree + i * kParagraphs)));
            }
            events.insert(events.end(),
                          {"allocate 27 refused", "print " + expected::kNoMemory, "exit 255"});
            EXPECT_EQ(dos.sim.events, events);
            EXPECT_EQ(dos.sim.workers_out(), 0u);
            EXPECT_EQ(dos.sim.worker_memory_held, 0);
        }
}

// A series begun early on the workers: the computation takes it over, with the same memory
// requests and the same sum, and reads the counter only at its end, counting from the reading
// taken before the series began. A series begun and then given up leaves no worker and no
// worker memory behind, and the computation after it, here at another size, begins its own
// between its two readings. With one thread nothing can begin early: the computation reads the
// counter twice, as it always did.
TEST(CalcPi, TakesOverASeriesBegunEarlyAndBeginsAfreshAfterOneGivenUp) {
    constexpr uint32_t kBegunAt = 1000, kEnd = 5000;
    const struct {
        const char* what;
        unsigned threads;
        bool given_up;
        uint32_t digits;  // of the computation
        std::vector<std::string> readings;
        uint32_t ticks;
    } cases[] = {
        {"taken over", 4, false, 10000, {"tick"}, kEnd - kBegunAt},
        {"given up, then another size", 4, true, 3000, {"tick", "tick"}, 7},
        {"one thread", 1, false, 10000, {"tick", "tick"}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShrunkPlatform dos;
        dos.sim.threads = c.threads;
        dos.sim.ticks = [&] { return kEnd + 7 * dos.sim.tick_readings; };
        DIGITS = 10000;
        begin_series_early(kBegunAt);
        EXPECT_EQ(dos.sim.workers_out(), c.threads - 1);
        // DIGITS stays as it is while the series is under way: its workers read it.
        if (c.given_up) {
            stop_series_early();
            EXPECT_EQ(dos.sim.workers_out(), 0u);
            EXPECT_EQ(dos.sim.worker_memory_held, 0);
            DIGITS = c.digits;
        }
        ASSERT_EQ(DIGITS, c.digits);
        const SumBuffer sum = CALCPI();
        EXPECT_EQ(TICK, c.ticks);
        EXPECT_TRUE(oracle::from_words(sum.words, GOOGOLLEN) == oracle::series_sum(c.digits));
        EXPECT_EQ(dos.sim.workers_out(), 0u);
        EXPECT_EQ(dos.sim.worker_memory_held, 0);
        const uint32_t paragraphs = (oracle::words_for(c.digits) + 3) / 4;
        const auto block = [&](uint32_t i) {
            return hex4(static_cast<platform::Segment>(kFirstFree + i * paragraphs));
        };
        std::vector<std::string> expected_log;
        for (uint32_t i = 0; i < 4; ++i) {
            expected_log.push_back("allocate " + std::to_string(paragraphs) + " at " + block(i));
        }
        expected_log.insert(expected_log.end(), c.readings.begin(), c.readings.end());
        for (uint32_t i = 3; i >= 1; --i) expected_log.push_back("free " + block(i));
        EXPECT_EQ(dos.sim.events, expected_log);
    }
}

}  // namespace
