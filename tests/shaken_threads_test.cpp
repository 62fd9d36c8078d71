// The threads with their timing shaken: a random delay at every publication, wait and wake of
// the tasks' progress, so that the threads meet in orders that an idle machine seldom gives. A
// lost wake-up hangs a run, which the watchdog ends as a failure; a publication made before the
// limbs it covers are written gives other bytes. The watchdog judges progress, not time: a run
// on a processor shared with other jobs (a builder's only one) may take minutes and still be
// no hang.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <ratio>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/runvars.h"
#include "engine/calcpi.h"
#include "engine/conversion/by_halves.h"
#include "engine/conversion/division_sweeps.h"
#include "engine/reference/chop.h"
#include "engine/series/fast_series.h"
#include "engine/series/scalar_kernel.h"
#include "engine/threads/team.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using namespace std::chrono_literals;

// Every point that any thread of the run has passed: what the watchdog looks at.
std::atomic<uint64_t> points_passed{0};

// Half the points go by at once; the others yield, sleep some microseconds, or now and then
// up to two milliseconds, longer than a waiter spins before it sleeps.
void random_delay(team::Point) {
    points_passed.fetch_add(1, std::memory_order_relaxed);
    static std::atomic<uint32_t> threads_seen{0};
    thread_local std::minstd_rand rng(1 + threads_seen.fetch_add(1, std::memory_order_relaxed));
    const uint32_t r = rng() % 1000;
    if (r < 500) return;
    if (r < 800) {
        std::this_thread::yield();
    } else if (r < 990) {
        std::this_thread::sleep_for(std::chrono::microseconds(r % 50));
    } else {
        std::this_thread::sleep_for(std::chrono::microseconds(100 + rng() % 1900));
    }
}

struct Shaken {
    Shaken() { team::set_delay_hook(random_delay); }
    ~Shaken() { team::set_delay_hook(nullptr); }
};

// Ends the test program when the run it watches has stopped: no thread has passed a point of
// its progress for `still` on end, every one of them waiting for another, as a lost wake-up
// leaves them. A run that is only slow, because other jobs share its processor, keeps passing
// points and is never ended, however long it takes: its threads pass one whenever they are
// given the processor, many times a second even among dozens of busy threads, and between two
// points lies at most one task's work of some milliseconds. The time is counted in short sleeps,
// each at least its length, and never read from a clock: under libfaketime (faketime,
// reprotest) the clock that the C++ library reads is faked while the deadline of a timed wait is
// the kernel's, and such a wait can end at once.
class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds still = 60s)
        : what_(std::move(what)), thread_([this, still] {
              constexpr auto kNap = 10ms;
              uint64_t seen = points_passed.load(std::memory_order_relaxed);
              for (auto unmoved = 0ms; !done_.load(std::memory_order_acquire); unmoved += kNap) {
                  const uint64_t now = points_passed.load(std::memory_order_relaxed);
                  if (now != seen) {
                      seen = now;
                      unmoved = 0ms;
                  } else if (unmoved >= still) {
                      std::fprintf(stderr,
                                   "%s: no thread moved for %lld s, a thread waits for ever\n",
                                   what_.c_str(), static_cast<long long>(still.count()));
                      std::fflush(stderr);
                      std::_Exit(3);
                  }
                  std::this_thread::sleep_for(kNap);
              }
          }) {}
    ~Watchdog() {
        done_.store(true, std::memory_order_release);
        thread_.join();
    }

private:
    std::string what_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Runs 0 to 3 on the scalar kernel of the series, 4 to 7 on the vector one where the processor
// has it, at every size.
std::string describe(uint32_t digits, unsigned threads, int run) {
    return std::to_string(digits) + " decimals, " + std::to_string(threads) + " threads, run " +
           std::to_string(run);
}

// The whole program with each kernel of the series, to a file and to the screen, many times at
// several sizes and thread counts: the digit text is the oracle's every time.
TEST(ShakenThreads, EveryRunWritesTheDigitTextOfTheSum) {
    const Shaken shaken;
    for (const uint32_t digits : {60u, 1000u, 20000u}) {
        const std::string expected = oracle::digit_text(oracle::series_sum(digits));
        const std::string count = std::to_string(digits);
        for (const unsigned threads : {2u, 3u, 8u, 64u}) {
            for (int run = 0; run < 8; ++run) {
                const std::string what = describe(digits, threads, run);
                SCOPED_TRACE(what);
                const Watchdog watchdog(what);
                sim::SimulatedPlatform p;
                p.threads = threads;
                const sim::WithOptions asked({run < 3   ? Kernel::SCALAR
                                              : run < 6 ? Kernel::AVX2
                                                        : Kernel::AVX512});
                if (run % 2 == 0) {
                    p.set_command_line({count, "pi.txt"});
                    ASSERT_EQ(sim::run(p), 0);
                    EXPECT_EQ(p.file("pi.txt"), expected);
                } else {
                    p.set_command_line({count});
                    ASSERT_EQ(sim::run(p), 0);
                    EXPECT_NE(p.console.find(expected), std::string::npos);
                }
            }
        }
    }
}

// The series and the conversion alone in wavefronts of other shapes, down to one sweep a task
// and one limb a block, where a task publishes after every limb and waits most often.
TEST(ShakenThreads, EveryWavefrontGivesTheSumAndTheChunksOfThePlainConversion) {
    const Shaken shaken;
    const team::Wavefront shapes[] = {{1, 1}, {3, 5}, {fast::MAX_SWEEPS_PER_TASK, 1000}};
    for (const uint32_t digits : {100u, 5000u}) {
        const mpz_class sum = oracle::series_sum(digits);
        for (const team::Wavefront shape : shapes) {
            for (const unsigned threads : {3u, 16u}) {
                SCOPED_TRACE(testing::Message()
                             << digits << " decimals, " << threads << " threads, "
                             << shape.sweeps_per_task << " sweeps a task, blocks of "
                             << shape.block_limbs);
                const Watchdog watchdog("a wavefront at " + std::to_string(digits));
                const sim::Installed host(threads);
                DIGITS = digits;
                CALCGOOGOLLEN();
                std::vector<uint32_t> words(GOOGOLLEN, 0);
                std::vector<uint32_t> scale(GOOGOLLEN, 0);
                fast_series(words.data(), scale.data(), shape);
                ASSERT_EQ(oracle::from_words(words), sum);

                const auto count = static_cast<uint16_t>((digits + 8) / 9 + 1);
                std::vector<uint32_t> plain_value = words;
                std::vector<uint32_t> plain(count, 0);
                const uint16_t plain_top =
                    plain_chop(count, GOOGOLLEN, plain_value.data(), plain.data());
                std::vector<uint32_t> chunks(count, 0);
                EXPECT_EQ(fast_chop(count, GOOGOLLEN, words.data(), chunks.data(), shape),
                          plain_top);
                EXPECT_EQ(chunks, plain);
                EXPECT_EQ(words, plain_value);
            }
        }
    }
}

// The conversion by halves alone: its splits, its reciprocals and the blocks of its shared
// products met in shaken orders give the chunks of the plain conversion, on the sum of a size
// where it is the program's choice and on a value of random words in all 16384.
TEST(ShakenThreads, TheConversionByHalvesGivesTheChunksOfThePlainConversion) {
    const Shaken shaken;
    constexpr uint32_t DIGITS_HERE = 45000;
    const mpz_class sum = oracle::series_sum(DIGITS_HERE);
    std::mt19937_64 rng(2718);
    for (const bool random : {false, true}) {
        GOOGOLLEN = random ? 16384 : static_cast<uint16_t>(oracle::words_for(DIGITS_HERE));
        std::vector<uint32_t> value(GOOGOLLEN, 0);
        if (random) {
            for (uint32_t& w : value) w = static_cast<uint32_t>(rng());
        } else {
            value = oracle::to_words(sum, GOOGOLLEN);
        }
        const auto count = static_cast<uint16_t>(2 * uint32_t{GOOGOLLEN} + 4);
        std::vector<uint32_t> plain_value = value;
        std::vector<uint32_t> plain(count, 0);
        const uint16_t plain_top = plain_chop(count, GOOGOLLEN, plain_value.data(), plain.data());
        for (const unsigned threads : {3u, 9u, 16u}) {
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE(testing::Message() << (random ? "random words, " : "the sum, ")
                                                << threads << " threads, run " << run);
                const Watchdog watchdog("the conversion by halves");
                const sim::Installed host(threads);
                std::vector<uint32_t> words = value;
                std::vector<uint32_t> chunks(count, 0);
                EXPECT_EQ(radix_chop(count, GOOGOLLEN, words.data(), chunks.data()), plain_top);
                EXPECT_EQ(chunks, plain);
                EXPECT_EQ(words, plain_value);
            }
        }
    }
}

}  // namespace
