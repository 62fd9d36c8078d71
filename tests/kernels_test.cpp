// The two kernels of the series, each chosen as a user would choose it: the whole sum of each
// against the GMP oracle and the word-by-word series, at every thread count.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/runvars.h"
#include "engine/calcpi.h"
#include "engine/reference/series.h"
#include "engine/series.h"
#include "engine/series/fast_series.h"
#include "engine/series/kernel_choice.h"
#include "engine/series/scalar_kernel.h"
#include "engine/series/vector_kernel.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

// The sum buffer that RUVA leaves, from four cleared work buffers, on a platform with this
// many threads and this choice of kernel; whether the vector kernel ran.
struct Sum {
    std::vector<uint32_t> words;
    bool on_vector_units;
};

Sum series_sum(uint32_t digits, unsigned threads, Kernel kernel) {
    sim::Installed host(threads);
    const sim::WithOptions asked({kernel});
    DIGITS = digits;
    CALCGOOGOLLEN();
    std::vector<uint32_t> sum(GOOGOLLEN, 0), term(GOOGOLLEN, 0), power(GOOGOLLEN, 0),
        scale(GOOGOLLEN, 0);
    work_buffers = {sum.data(), term.data(), power.data(), scale.data()};
    const bool vector = fast::series_on_vector_units();
    RUVA();
    return {sum, vector};
}

bool processor_has_vector_kernel() {
#ifdef RUVA_VECTOR_SERIES
    return fast::vector_units_present();
#else
    return false;
#endif
}

struct KernelCase {
    Kernel kernel;
    const char* name;
};

// The kernel by its name in test names and failure messages, not as the bytes of the case.
void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

class KernelSums : public ::testing::TestWithParam<std::tuple<KernelCase, uint32_t>> {};

// The sizes of the output and thread tests, those where the set-up product first needs a word
// more (15, 44, 73) or the pair denominator first passes a word (82267, 115076, 155876), and
// either side of the scalar sweeps' larger tasks (LARGE_TASKS_FROM).
TEST_P(KernelSums, GiveTheOracleSumAtEveryThreadCount) {
    const auto& [kernel, digits] = GetParam();
    if (kernel.kernel == Kernel::VECTOR && !processor_has_vector_kernel()) {
        GTEST_SKIP() << "this build or this processor has no AVX-512 IFMA: no vector kernel";
    }
    // Both kernels' cases at one size share the oracle's sum and the word-by-word check.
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
        const Sum s = series_sum(digits, threads, kernel.kernel);
        EXPECT_EQ(s.on_vector_units, kernel.kernel == Kernel::VECTOR);
        EXPECT_EQ(oracle::from_words(s.words), want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, KernelSums,
    ::testing::Combine(::testing::Values(KernelCase{Kernel::SCALAR, "scalar"},
                                         KernelCase{Kernel::VECTOR, "vector"}),
                       ::testing::Values(5u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u,
                                         44u, 48u, 49u, 50u, 51u, 73u, 100u, 1000u, 4999u, 7919u,
                                         fast::LARGE_TASKS_FROM - 1, fast::LARGE_TASKS_FROM, 82267u,
                                         115076u, 155876u, 157822u)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               std::to_string(std::get<1>(info.param));
    });

#ifdef RUVA_VECTOR_SERIES
// The program asks the processor and the system itself; the compiler's own test of the same
// features (which the program leaves out, for the constructor it brings) must agree.
TEST(KernelChoice, TheProcessorCheckAgreesWithTheCompilersFeatureTest) {
    EXPECT_EQ(fast::vector_units_present(),
              __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma"));
}
#endif

// A machine without the vector units runs the scalar kernel whatever the user asks; left to
// itself, the program takes the vector kernel from VECTOR_KERNEL_FROM decimals on.
TEST(KernelChoice, TheVectorKernelRunsOnlyWhereTheProcessorHasIt) {
    sim::Installed host;
    const sim::WithOptions asked({});
    for (const uint32_t digits :
         {FEWEST_DIGITS, fast::VECTOR_KERNEL_FROM - 1, fast::VECTOR_KERNEL_FROM, MOST_DIGITS}) {
        SCOPED_TRACE(testing::Message() << digits << " decimals");
        DIGITS = digits;
        run_options.kernel = Kernel::VECTOR;
        EXPECT_EQ(fast::series_on_vector_units(), processor_has_vector_kernel());
        run_options.kernel = Kernel::AUTOMATIC;
        EXPECT_EQ(fast::series_on_vector_units(),
                  processor_has_vector_kernel() && digits >= fast::VECTOR_KERNEL_FROM);
        run_options.kernel = Kernel::SCALAR;
        EXPECT_FALSE(fast::series_on_vector_units());
    }
    EXPECT_EQ(fast::vector_kernel_present(), processor_has_vector_kernel());
}

}  // namespace
