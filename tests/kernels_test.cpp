// The kernels of the series, each chosen as a user would choose it: the whole sum of each
// against the GMP oracle and the word-by-word series, at every thread count; and the choice of
// the kernel, put to processors of every kind.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/run_options.h"
#include "core/runvars.h"
#include "engine/calcpi.h"
#include "engine/reference/series.h"
#include "engine/series.h"
#include "engine/series/fast_series.h"
#include "engine/series/kernel_choice.h"
#include "engine/series/scalar_kernel.h"
#include "engine/tuning.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

using fast::SeriesKernel;

// The sum buffer that RUVA leaves, from four cleared work buffers, on a platform with this
// many threads and this choice of kernel; the kernel that ran.
struct Sum {
    std::vector<uint32_t> words;
    SeriesKernel kernel;
};

Sum series_sum(uint32_t digits, unsigned threads, Kernel kernel) {
    sim::Installed host(threads);
    const sim::WithOptions asked({kernel});
    DIGITS = digits;
    CALCGOOGOLLEN();
    std::vector<uint32_t> sum(GOOGOLLEN, 0), term(GOOGOLLEN, 0), power(GOOGOLLEN, 0),
        scale(GOOGOLLEN, 0);
    work_buffers = {sum.data(), term.data(), power.data(), scale.data()};
    const SeriesKernel ran = fast::series_kernel();
    RUVA();
    return {sum, ran};
}

struct KernelCase {
    Kernel asked;
    SeriesKernel kernel;
    const char* name;
    const char* instructions;
};

// The kernel by its name in test names and failure messages, not as the bytes of the case.
void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

class KernelSums : public ::testing::TestWithParam<std::tuple<KernelCase, uint32_t>> {};

// The sizes of the output and thread tests, those where the set-up product first needs a word
// more (15, 44, 73) or the pair denominator first passes a word (82267, 115076, 155876), and
// either side of the scalar sweeps' larger tasks (LARGE_TASKS_FROM).
TEST_P(KernelSums, GiveTheOracleSumAtEveryThreadCount) {
    const auto& [kernel, digits] = GetParam();
    if (!fast::runs(fast::processor_features(), kernel.kernel)) {
        GTEST_SKIP() << "this build, this processor or its system has not " << kernel.instructions
                     << ": the " << kernel.name << " kernel cannot run here";
    }
    // The kernels' cases at one size share the oracle's sum and the word-by-word check.
    static std::map<uint32_t, mpz_class> sums;
    const bool first_at_size = sums.count(digits) == 0;
    if (first_at_size) sums[digits] = oracle::series_sum(digits);
    const mpz_class& want = sums[digits];
    if (first_at_size && digits <= 8000) {
        sim::Installed host;
        DIGITS = digits;
        CALCGOOGOLLEN();
        std::vector<uint32_t> sum(GOOGOLLEN, 0), term(GOOGOLLEN, 0), power(GOOGOLLEN, 0),
            scale(GOOGOLLEN, 0);
        work_buffers = {sum.data(), term.data(), power.data(), scale.data()};
        plain_series();
        ASSERT_EQ(oracle::from_words(sum), want);
    }
    for (const unsigned threads : {1u, 2u, 3u, 5u, 8u, 16u, 64u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const Sum s = series_sum(digits, threads, kernel.asked);
        EXPECT_EQ(s.kernel, kernel.kernel);
        EXPECT_EQ(oracle::from_words(s.words), want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, KernelSums,
    ::testing::Combine(
        ::testing::Values(KernelCase{Kernel::SCALAR, SeriesKernel::SCALAR, "scalar", ""},
                          KernelCase{Kernel::AVX2, SeriesKernel::AVX2, "avx2", "AVX2 and FMA"},
                          KernelCase{Kernel::AVX512, SeriesKernel::AVX512, "avx512",
                                     "AVX-512 F and DQ"}),
        ::testing::Values(5u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 44u, 48u, 49u,
                          50u, 51u, 73u, 100u, 1000u, 4999u, 7919u, fast::LARGE_TASKS_FROM - 1,
                          fast::LARGE_TASKS_FROM, 82267u, 115076u, 155876u, 157822u)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               std::to_string(std::get<1>(info.param));
    });

#ifdef RUVA_DOUBLE_PASSES
// The program asks the processor and the system itself; the compiler's own test of the same
// features (which the program leaves out, for the constructor it brings, and which asks the
// system's saved state too) must agree.
TEST(KernelChoice, TheProcessorCheckAgreesWithTheCompilersFeatureTest) {
    const fast::ProcessorFeatures f = fast::processor_features();
    EXPECT_EQ(fast::runs(f, SeriesKernel::AVX2),
              __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
    EXPECT_EQ(fast::runs(f, SeriesKernel::AVX512),
              __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"));
}
#endif

// Processors of every kind, as the choice sees them.
struct Processor {
    const char* name;
    fast::ProcessorFeatures features;
};

// avx2, fma, avx512f, avx512dq, ymm_state, zmm_state
constexpr Processor NONE{"no vector units", {}};
constexpr Processor HASWELL{"AVX2 and FMA", {true, true, false, false, true, false}};
constexpr Processor NO_FMA{"AVX2 without FMA", {true, false, false, false, true, false}};
constexpr Processor NO_YMM_STATE{"AVX2 and FMA, the system saving no YMM state",
                                 {true, true, false, false, false, false}};
constexpr Processor SKYLAKE_X{"AVX-512 F and DQ", {true, true, true, true, true, true}};
constexpr Processor KNIGHTS_LANDING{"AVX-512 F without DQ", {true, true, true, false, true, true}};
constexpr Processor NO_ZMM_STATE{"AVX-512, the system saving no ZMM state",
                                 {true, true, true, true, true, false}};

TEST(KernelChoice, IsTheWidestTheProcessorRunsAtEachSizeOrTheOneAskedForOrTheWidestBelowIt) {
    struct Case {
        const Processor& processor;
        Kernel asked;
        uint32_t decimals;
        SeriesKernel want;
    };
    constexpr uint32_t AVX512_FROM = fast::AVX512_KERNEL_FROM, AVX2_FROM = fast::AVX2_KERNEL_FROM;
    const Case cases[] = {
        // Left to the program: the widest kernel that runs, from its size on.
        {NONE, Kernel::AUTOMATIC, MOST_DIGITS, SeriesKernel::SCALAR},
        {HASWELL, Kernel::AUTOMATIC, AVX2_FROM - 1, SeriesKernel::SCALAR},
        {HASWELL, Kernel::AUTOMATIC, AVX2_FROM, SeriesKernel::AVX2},
        {HASWELL, Kernel::AUTOMATIC, MOST_DIGITS, SeriesKernel::AVX2},
        {NO_FMA, Kernel::AUTOMATIC, MOST_DIGITS, SeriesKernel::SCALAR},
        {NO_YMM_STATE, Kernel::AUTOMATIC, MOST_DIGITS, SeriesKernel::SCALAR},
        {SKYLAKE_X, Kernel::AUTOMATIC, FEWEST_DIGITS, SeriesKernel::SCALAR},
        {SKYLAKE_X, Kernel::AUTOMATIC, AVX512_FROM - 1, SeriesKernel::SCALAR},
        {SKYLAKE_X, Kernel::AUTOMATIC, AVX512_FROM, SeriesKernel::AVX512},
        {SKYLAKE_X, Kernel::AUTOMATIC, MOST_DIGITS, SeriesKernel::AVX512},
        {KNIGHTS_LANDING, Kernel::AUTOMATIC, AVX2_FROM - 1, SeriesKernel::SCALAR},
        {KNIGHTS_LANDING, Kernel::AUTOMATIC, MOST_DIGITS, SeriesKernel::AVX2},
        {NO_ZMM_STATE, Kernel::AUTOMATIC, MOST_DIGITS, SeriesKernel::AVX2},
        // Asked for: at any size, where it runs; else the widest below it that does.
        {SKYLAKE_X, Kernel::SCALAR, MOST_DIGITS, SeriesKernel::SCALAR},
        {SKYLAKE_X, Kernel::AVX2, FEWEST_DIGITS, SeriesKernel::AVX2},
        {SKYLAKE_X, Kernel::AVX2, MOST_DIGITS, SeriesKernel::AVX2},
        {SKYLAKE_X, Kernel::AVX512, FEWEST_DIGITS, SeriesKernel::AVX512},
        {HASWELL, Kernel::AVX512, FEWEST_DIGITS, SeriesKernel::AVX2},
        {HASWELL, Kernel::AVX512, MOST_DIGITS, SeriesKernel::AVX2},
        {KNIGHTS_LANDING, Kernel::AVX512, MOST_DIGITS, SeriesKernel::AVX2},
        {NO_ZMM_STATE, Kernel::AVX512, MOST_DIGITS, SeriesKernel::AVX2},
        {NO_FMA, Kernel::AVX512, MOST_DIGITS, SeriesKernel::SCALAR},
        {NO_FMA, Kernel::AVX2, MOST_DIGITS, SeriesKernel::SCALAR},
        {NO_YMM_STATE, Kernel::AVX2, MOST_DIGITS, SeriesKernel::SCALAR},
        {NONE, Kernel::AVX2, MOST_DIGITS, SeriesKernel::SCALAR},
        {NONE, Kernel::AVX512, MOST_DIGITS, SeriesKernel::SCALAR},
    };
#ifndef RUVA_DOUBLE_PASSES
    GTEST_SKIP() << "this build has no double-precision passes: every choice is the scalar kernel";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.processor.name << ", RUVA_KERNEL " << static_cast<int>(c.asked) << ", "
                     << c.decimals << " decimals");
        EXPECT_EQ(fast::choose_series_kernel(c.processor.features, c.asked, c.decimals), c.want);
    }
}

// The run's kernel is the choice for this processor, what the options ask and DIGITS, also
// where it does not ask the processor.
TEST(KernelChoice, TheRunsKernelIsTheChoiceForThisProcessor) {
    sim::Installed host;
    for (const Kernel asked : {Kernel::AUTOMATIC, Kernel::SCALAR, Kernel::AVX2, Kernel::AVX512}) {
        const sim::WithOptions options({asked});
        for (const uint32_t digits :
             {FEWEST_DIGITS, fast::AVX2_KERNEL_FROM - 1, fast::AVX2_KERNEL_FROM,
              fast::AVX512_KERNEL_FROM - 1, fast::AVX512_KERNEL_FROM, MOST_DIGITS}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(asked) << ", " << digits);
            DIGITS = digits;
            EXPECT_EQ(fast::series_kernel(),
                      fast::choose_series_kernel(fast::processor_features(), asked, digits));
        }
    }
}

}  // namespace
