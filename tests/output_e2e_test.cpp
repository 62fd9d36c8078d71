// The digit text and the write error of the built program, against the GMP oracle.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/binary.h"
#include "support/console_text.h"
#include "support/oracle.h"

namespace {

// The console as a terminal receives it: UTF-8.
const std::string kDurationHeader = expected::utf8(expected::kDurationHeader + expected::kTimeHead);
const std::string kWriteError = expected::utf8(expected::kWriteError);
const std::string kConvertLine = expected::utf8(expected::kConvert + expected::kDone);

// Once: the largest count, a few seconds of work.
TEST(OutputBinary, LargestCountToAFile) {
    e2e::TempDir dir;
    const e2e::Outcome o = e2e::run(dir.path(), {"157822", "pi.txt"});
    EXPECT_EQ(o.exit_code, 0);
    // The conversion line overwrites the prompt; nothing of the digits reaches the console.
    EXPECT_NE(o.stdout_bytes.find(expected::utf8(expected::prompt("157822")) + kConvertLine +
                                  kDurationHeader),
              std::string::npos)
        << o.stdout_bytes;
    const std::string text = dir.read("pi.txt");
    EXPECT_EQ(text.size(), 195705u);
    EXPECT_TRUE(text == oracle::digit_text(oracle::series_sum(157822)))
        << "the file differs from the oracle's text";
}

TEST(OutputBinary, ScreenShowsTheBytesOfTheFile) {
    e2e::TempDir dir;
    const e2e::Outcome file = e2e::run(dir.path(), {"1000", "pi.txt"});
    const e2e::Outcome screen = e2e::run(dir.path(), {"1000"});
    ASSERT_EQ(file.exit_code, 0);
    ASSERT_EQ(screen.exit_code, 0);
    const std::string& out = screen.stdout_bytes;
    const std::string text = dir.read("pi.txt");
    EXPECT_EQ(expected::screen_digits(out, expected::Encoding::utf8), text);
    EXPECT_NE(out.find(kConvertLine + text + kDurationHeader), std::string::npos) << out;
    EXPECT_EQ(text, oracle::digit_text(oracle::series_sum(1000)));
}

TEST(OutputBinary, FullDeviceIsTheWriteError) {
    e2e::TempDir dir;
    const e2e::Outcome o = e2e::run(dir.path(), {"1000", "/dev/full"});
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exit_code, 255);
    EXPECT_NE(o.stdout_bytes.find(kConvertLine + kWriteError), std::string::npos) << o.stdout_bytes;
    EXPECT_TRUE(o.stdout_bytes.ends_with(kWriteError));
}

// Standard output that cannot be written fails the run, but the digits meant for a file still
// reach it whole.
TEST(OutputBinary, LostConsoleStillFillsTheFile) {
    e2e::TempDir dir;
    const e2e::Outcome to_file = e2e::run(dir.path(), {"1000", "pi.txt"}, "> /dev/full");
    EXPECT_EQ(to_file.exit_code, 255);
    EXPECT_EQ(dir.read("pi.txt"), oracle::digit_text(oracle::series_sum(1000)));
    for (const std::string count : {"100", "1000"}) {
        const e2e::Outcome to_screen = e2e::run(dir.path(), {count}, "> /dev/full");
        EXPECT_EQ(to_screen.exit_code, 255) << count << " decimals";
    }
}

}  // namespace
