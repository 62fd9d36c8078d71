// The computation on several threads: the same digit text at every thread count, on the screen
// and in a file, and the same text again when the platform refuses workers or their memory.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/runvars.h"
#include "engine/conversion/by_halves.h"
#include "engine/conversion/choice.h"
#include "engine/series/kernel_choice.h"
#include "engine/series/scalar_kernel.h"
#include "engine/tuning.h"
#include "support/binary.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

struct Outputs {
    std::string console_to_file;  // the dialogue of a run that writes a file
    std::string file;
    std::string console;  // a run to the screen: dialogue and digits
};

Outputs run_on(unsigned threads, uint32_t digits) {
    const std::string count = std::to_string(digits);
    Outputs out;
    sim::SimulatedPlatform to_file;
    to_file.threads = threads;
    to_file.set_command_line({count, "pi.txt"});
    EXPECT_EQ(sim::run(to_file), 0);
    EXPECT_EQ(to_file.worker_memory_held, 0);
    out.console_to_file = to_file.console;
    out.file = to_file.files.count("pi.txt") != 0 ? to_file.file("pi.txt") : "";

    sim::SimulatedPlatform to_screen;
    to_screen.threads = threads;
    to_screen.set_command_line({count});
    EXPECT_EQ(sim::run(to_screen), 0);
    EXPECT_EQ(to_screen.worker_memory_held, 0);
    out.console = to_screen.console;
    return out;
}

// What a run of `digits` decimals does differently by its size on a machine of `processors`:
// the threads of the series and of the conversion, the size of the scalar sweeps' tasks and the
// way of the conversion. The conversion by halves counts its threads on its own chunks, a few
// more than the run's, so that on machines of more than 13 processors its last steps come a
// little before those counted here.
struct SizeRule {
    uint32_t series_threads;
    uint32_t conversion_threads;
    bool large_tasks;
    bool avx512_kernel;  // where the processor has it
    bool avx2_kernel;
    bool by_halves;
    bool operator==(const SizeRule&) const = default;
};

constexpr SizeRule size_rule(uint32_t digits, uint32_t processors) {
    const uint16_t chunks = chunk_count(digits);
    return {
        std::min(processors, threads_for(digits, SERIES_DECIMALS_PER_THREAD)),
        std::min(processors, threads_for(CHUNK_DIGITS * chunks, CONVERSION_DECIMALS_PER_THREAD)),
        digits >= fast::LARGE_TASKS_FROM,
        digits >= fast::AVX512_KERNEL_FROM,
        digits >= fast::AVX2_KERNEL_FROM,
        chunks >= fast::BY_HALVES_CHUNKS};
}

// The sizes at which the rule takes a step: the first of each new rule.
std::vector<uint32_t> steps_of_the_size_rule(uint32_t processors) {
    std::vector<uint32_t> steps;
    for (uint32_t d = FEWEST_DIGITS + 1; d <= MOST_DIGITS; ++d) {
        if (!(size_rule(d, processors) == size_rule(d - 1, processors))) steps.push_back(d);
    }
    return steps;
}

TEST(SizeRule, StepsWhereItsConstantsSay) {
    const std::vector<uint32_t> steps = steps_of_the_size_rule(2);
    // The conversion's second thread: the first count of chunks that holds its decimals.
    uint16_t chunks = 1;
    while (CHUNK_DIGITS * chunks < 2 * CONVERSION_DECIMALS_PER_THREAD) ++chunks;
    uint32_t second_conversion_thread = FEWEST_DIGITS;
    while (chunk_count(second_conversion_thread) < chunks) ++second_conversion_thread;
    const uint32_t first_halves = (fast::BY_HALVES_CHUNKS - 2) * CHUNK_DIGITS + 1;
    ASSERT_EQ(chunk_count(first_halves), fast::BY_HALVES_CHUNKS);
    ASSERT_EQ(chunk_count(first_halves - 1), fast::BY_HALVES_CHUNKS - 1);
    // A second thread for the series and for the conversion, the vector kernels, the larger
    // tasks, the halves; two of them may fall on one size.
    const std::set<uint32_t> want = {2 * SERIES_DECIMALS_PER_THREAD, second_conversion_thread,
                                     fast::AVX512_KERNEL_FROM,       fast::AVX2_KERNEL_FROM,
                                     fast::LARGE_TASKS_FROM,         first_halves};
    EXPECT_EQ(std::set<uint32_t>(steps.begin(), steps.end()), want);
    EXPECT_EQ(steps.size(), want.size());
}

class ThreadCounts : public ::testing::TestWithParam<uint32_t> {};

// The sizes: the smallest, the edges of a group and of a line, a chunk, either side of the
// series' second thread on the real platform and some round counts about the conversion's
// (4999 to 6000), the first pair past k = 16384 of each series (82267, 115076, 155876) and the
// largest. A test's platform gives the same threads at every size; what changes by size on it
// is the kernel of the series and the way of the conversion, and the sizes either side of those
// steps are in the table too.
TEST_P(ThreadCounts, GiveTheDigitTextOfOneThreadByteForByte) {
    const uint32_t digits = GetParam();
    const std::string expected = oracle::digit_text(oracle::series_sum(digits));
    const Outputs one = run_on(1, digits);
    ASSERT_EQ(one.file, expected);
    ASSERT_NE(one.console.find(expected), std::string::npos);
    for (const unsigned threads : {2u, 3u, 5u, 8u, 16u, 64u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const Outputs many = run_on(threads, digits);
        EXPECT_EQ(many.file, one.file);
        EXPECT_EQ(many.console_to_file, one.console_to_file);
        EXPECT_EQ(many.console, one.console);
    }
}

std::vector<uint32_t> thread_table_sizes() {
    std::set<uint32_t> sizes = {8,    9,    13,   48,   49,    50,     51,     100,
                                1000, 4999, 5999, 6000, 82267, 115076, 155876, 157822};
    const uint32_t first_halves = (fast::BY_HALVES_CHUNKS - 2) * CHUNK_DIGITS + 1;
    // The scalar sweeps' larger tasks (LARGE_TASKS_FROM) are in the kernels' table, which checks
    // each kernel's sum at 1 to 64 threads either side of it, and in the binary's test below.
    for (const uint32_t step : {2 * SERIES_DECIMALS_PER_THREAD, fast::AVX512_KERNEL_FROM,
                                fast::AVX2_KERNEL_FROM, first_halves}) {
        sizes.insert({step - 1, step});
    }
    return {sizes.begin(), sizes.end()};
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThreadCounts, ::testing::ValuesIn(thread_table_sizes()),
                         [](const auto& info) { return std::to_string(info.param); });

TEST(Threads, OneThreadStartsNoWorkerAndAsksForNoWorkerMemory) {
    sim::SimulatedPlatform p;
    p.threads = 1;
    p.set_command_line({"20000", "pi.txt"});
    ASSERT_EQ(sim::run(p), 0);
    EXPECT_EQ(p.worker_start_requests, 0u);
    EXPECT_EQ(p.worker_memory_requests, 0u);
    EXPECT_EQ(p.file("pi.txt"), oracle::digit_text(oracle::series_sum(20000)));
}

// The real platform keeps a small computation to a thread or a few (engine/tuning.h); a test's
// platform gives the count the test chooses at any size, so that the table above runs the
// tasks of small sizes on many threads too.
TEST(Threads, ATestsThreadCountIsTakenAtEverySize) {
    for (const uint32_t digits : {100u, 1000u}) {
        sim::SimulatedPlatform p;
        p.threads = 4;
        p.set_command_line({std::to_string(digits), "pi.txt"});
        ASSERT_EQ(sim::run(p), 0);
        EXPECT_GT(p.worker_start_requests, 0u) << digits;
    }
}

// A worker that cannot be started, or whose memory is refused, is one worker fewer: at every
// request of the run, alone or with every later one, the run writes the same bytes and no
// worker memory is left behind. A refusal alone costs that one worker, the rest of its job's
// being tried still; refused from then on, the run has the workers started before.
TEST(Threads, RefusedWorkersAndWorkerMemoryLeaveTheSameBytes) {
    constexpr uint32_t kDigits = 20000;
    const std::string expected = oracle::digit_text(oracle::series_sum(kDigits));
    sim::SimulatedPlatform whole;
    whole.threads = 4;
    whole.set_command_line({"20000", "pi.txt"});
    ASSERT_EQ(sim::run(whole), 0);
    ASSERT_EQ(whole.file("pi.txt"), expected);
    // The series and the conversion (by halves) each start three workers, each with memory.
    ASSERT_EQ(whole.worker_start_requests, 6u);
    ASSERT_EQ(whole.worker_memory_requests, 6u);
    ASSERT_EQ(whole.workers_run, 6u);

    enum class Refused { start, memory };
    for (const Refused what : {Refused::start, Refused::memory}) {
        const uint32_t requests =
            what == Refused::start ? whole.worker_start_requests : whole.worker_memory_requests;
        for (const bool from_then : {false, true}) {
            for (uint32_t at = 0; at < requests; ++at) {
                SCOPED_TRACE(testing::Message()
                             << (what == Refused::start ? "start " : "memory ") << at
                             << (from_then ? " and every later one" : " alone"));
                sim::SimulatedPlatform p;
                p.threads = 4;
                sim::Fault& fault =
                    what == Refused::start ? p.worker_start_fault : p.worker_memory_fault;
                fault = {at, from_then};
                p.set_command_line({"20000", "pi.txt"});
                ASSERT_EQ(sim::run(p), 0);
                EXPECT_EQ(p.file("pi.txt"), expected);
                EXPECT_EQ(p.console, whole.console);
                EXPECT_EQ(p.worker_memory_held, 0);
                EXPECT_GE(fault.hits, 1u);  // the refusal was met
                // Refused from then on, the workers started before are left.
                EXPECT_EQ(p.workers_run, from_then ? at : whole.workers_run - 1);
            }
        }
    }
}

// The built program, with the thread count from its environment.
TEST(Threads, TheBinaryWritesTheSameFileForEveryRuvaThreads) {
    const std::string expected = oracle::digit_text(oracle::series_sum(30000));
    for (const char* value : {"1", "2", "7", "64", "256", "0", "many", ""}) {
        SCOPED_TRACE(testing::Message() << "RUVA_THREADS=" << value);
        ASSERT_EQ(::setenv("RUVA_THREADS", value, 1), 0);
        e2e::TempDir dir;
        const e2e::Outcome o = e2e::run(dir.path(), {"30000", "pi.txt"});
        ::unsetenv("RUVA_THREADS");
        EXPECT_EQ(o.exit_code, 0);
        EXPECT_EQ(dir.read("pi.txt"), expected);
    }
}

// The built program with the threads it chooses itself, either side of every step of its rule
// on this machine: each thread more of the series and of the conversion, the vector kernel, the
// larger tasks and the conversion by halves.
TEST(Threads, TheBinaryWritesTheSameDigitsEitherSideOfEachStepOfItsRuleBySize) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const auto processors = static_cast<uint32_t>(std::max(1, CPU_COUNT(&set)));
    std::set<uint32_t> sizes;
    for (const uint32_t step : steps_of_the_size_rule(processors)) sizes.insert({step - 1, step});
    ::unsetenv("RUVA_THREADS");
    for (const uint32_t digits : sizes) {
        SCOPED_TRACE(testing::Message() << digits << " decimals");
        e2e::TempDir dir;
        const e2e::Outcome o = e2e::run(dir.path(), {std::to_string(digits), "pi.txt"});
        EXPECT_EQ(o.exit_code, 0);
        EXPECT_EQ(dir.read("pi.txt"), oracle::digit_text(oracle::series_sum(digits)));
    }
}

}  // namespace
