// Whole runs over the simulated platform, against the GMP oracle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "support/oracle.h"
#include "support/simulated_platform.h"

namespace {

TEST(WholeRun, HundredDecimalsToAFileMatchTheOracleAndTheWorkedExample) {
    sim::Run r = sim::run_words({"100", "pi.txt"});
    ASSERT_EQ(r.exit_code, 0);
    const std::string expected = oracle::digit_text(oracle::series_sum(100));
    EXPECT_EQ(r.platform->file("pi.txt"), expected);
    // The literal pins the layout and the digits apart from the oracle. Its tail belongs to the
    // series' sum, not to pi: 101 digits stand after the point, and pi has 70679 where the text
    // has 74478.
    EXPECT_EQ(expected,
              " 3.\r\n"
              " 14159 26535 89793 23846 26433 83279 50288 41971 69399 37510\r\n"
              " 58209 74944 59230 78164 06286 20899 86280 34825 34211 74478\r\n"
              " 6");
}

}  // namespace
