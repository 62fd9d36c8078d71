// The run's options from RUVA_KERNEL and RUVA_THREADS: what each value gives, and the one line
// that names a value not understood.
#include "core/run_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/threads/team.h"
#include "support/binary.h"
#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

// The options of the two values, and the lines that name those not understood.
RunOptions read(const char* ruva_kernel, const char* ruva_threads, std::string& complaints) {
    Complaints said;
    const RunOptions options = read_run_options(ruva_kernel, ruva_threads, said);
    complaints = said.text();
    return options;
}

// The complaint about one value: a single line that names the variable and the value as given.
void expect_one_line_naming(const std::string& complaints, const std::string& variable,
                            const char* value) {
    EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 1) << complaints;
    EXPECT_EQ(complaints.back(), '\n');
    EXPECT_NE(complaints.find(variable + "=\"" + value + "\""), std::string::npos) << complaints;
}

TEST(RunOptions, KernelComesFromRuvaKernelWhenItNamesOne) {
    struct Case {
        const char* value;
        Kernel kernel;
        bool understood;
    };
    const Case cases[] = {
        {nullptr, Kernel::AUTOMATIC, true},    {"", Kernel::AUTOMATIC, true},
        {"scalar", Kernel::SCALAR, true},      {"avx2", Kernel::AVX2, true},
        {"avx512", Kernel::AVX512, true},      {"Scalar", Kernel::AUTOMATIC, false},
        {"avx512 ", Kernel::AUTOMATIC, false}, {"scalars", Kernel::AUTOMATIC, false},
        {"AVX2", Kernel::AUTOMATIC, false},    {" scalar", Kernel::AUTOMATIC, false},
        {"vector", Kernel::AUTOMATIC, false},  {"ifma", Kernel::AUTOMATIC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        std::string complaints;
        const RunOptions o = read(c.value, nullptr, complaints);
        EXPECT_EQ(o.kernel, c.kernel);
        EXPECT_EQ(o.threads, 0u);
        if (c.understood) {
            EXPECT_EQ(complaints, "");
        } else {
            expect_one_line_naming(complaints, "RUVA_KERNEL", c.value);
        }
    }
    // Every name of the table is understood, and gives its kernel.
    for (const KernelName& k : KERNEL_NAMES) {
        std::string complaints;
        EXPECT_EQ(read(k.name, nullptr, complaints).kernel, k.kernel) << k.name;
        EXPECT_EQ(complaints, "");
    }
}

TEST(RunOptions, ThreadsComeFromRuvaThreadsWhenItIsACount) {
    struct Case {
        const char* value;
        unsigned threads;  // 0: as the processors allow
        bool understood;
    };
    const Case cases[] = {
        {nullptr, 0, true},       {"", 0, true},      {"1", 1, true},
        {"4", 4, true},           {"256", 256, true}, {"016", 16, true},
        {"0", 0, false},          {"257", 0, false},  {"300", 0, false},
        {"-3", 0, false},         {"4x", 0, false},   {" 4", 0, false},
        {"4 ", 0, false},         {"+4", 0, false},   {"99999999999", 0, false},
        {"4294967300", 0, false}, {"many", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        std::string complaints;
        const RunOptions o = read(nullptr, c.value, complaints);
        EXPECT_EQ(o.threads, c.threads);
        EXPECT_EQ(o.kernel, Kernel::AUTOMATIC);
        EXPECT_FALSE(o.threads_outright);
        if (c.understood) {
            EXPECT_EQ(complaints, "");
        } else {
            expect_one_line_naming(complaints, "RUVA_THREADS", c.value);
        }
    }
}

TEST(RunOptions, EachValueNotUnderstoodHasALineOfItsOwn) {
    std::string complaints;
    const RunOptions o = read("Scalar", "0", complaints);
    EXPECT_EQ(o.kernel, Kernel::AUTOMATIC);
    EXPECT_EQ(o.threads, 0u);
    EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 2) << complaints;
    const size_t first_end = complaints.find('\n');
    EXPECT_NE(complaints.substr(0, first_end).find("RUVA_KERNEL=\"Scalar\""), std::string::npos);
    EXPECT_NE(complaints.substr(first_end + 1).find("RUVA_THREADS=\"0\""), std::string::npos);
}

// The threads a job gets: RUVA_THREADS's count, no more than the job can use, whatever the
// processors; without it, the platform's count.
TEST(RunOptions, RuvaThreadsBoundsAJobsThreadsWhateverTheProcessors) {
    struct Case {
        unsigned option;
        uint32_t useful;
        unsigned processors;
        unsigned threads;
    };
    const Case cases[] = {
        {8, 1, 2, 1},    {8, 3, 2, 3},   {8, 100, 2, 8},   {8, 100, 15, 8},
        {1, 100, 15, 1}, {0, 100, 2, 2}, {0, 100, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "RUVA_THREADS " << c.option << ", " << c.useful
                                        << " useful, " << c.processors << " processors");
        sim::Installed host(c.processors);
        RunOptions options;
        options.threads = c.option;
        const sim::WithOptions asked(options);
        team::run(
            {100, nullptr, nullptr, [](void*, uint32_t, void*) {}, nullptr, 0, nullptr, c.useful});
        EXPECT_EQ(host.platform.worker_start_requests + 1, c.threads);
    }
}

// The built program: a value not understood is named in one line on standard error, and the
// run goes on as if it were not set, to the same digits; a value understood says nothing.
TEST(RunOptions, TheBinaryNamesAValueNotUnderstoodAndGoesOn) {
    const std::string expected = oracle::digit_text(oracle::series_sum(3000));
    struct Case {
        const char* variable;
        const char* value;
        bool understood;
    };
    const Case cases[] = {
        {"RUVA_KERNEL", "Scalar", false}, {"RUVA_KERNEL", "vector ", false},
        {"RUVA_THREADS", "0", false},     {"RUVA_THREADS", "300", false},
        {"RUVA_THREADS", "4x", false},    {"RUVA_KERNEL", "scalar", true},
        {"RUVA_THREADS", "4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variable << "=\"" << c.value << "\"");
        ASSERT_EQ(::setenv(c.variable, c.value, 1), 0);
        e2e::TempDir dir;
        const e2e::Outcome o = e2e::run(dir.path(), {"3000", "pi.txt"}, "2> err.txt");
        ::unsetenv(c.variable);
        EXPECT_EQ(o.exit_code, 0);
        EXPECT_EQ(dir.read("pi.txt"), expected);
        const std::string err = dir.read("err.txt");
        if (c.understood) {
            EXPECT_EQ(err, "");
        } else {
            expect_one_line_naming(err, c.variable, c.value);
        }
    }
}

}  // namespace
