// The built program on Linux: what reaches standard output, files and the exit code.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shell/start.h"
#include "support/binary.h"
#include "support/console_text.h"
#include "support/cp437_oracle.h"
#include "support/oracle.h"

namespace {

// The title as a UTF-8 terminal receives it.
std::string utf8_title() {
    return oracle::utf8_from_cp437(std::string(TITLESTR.begin(), TITLESTR.end() - 1));
}

const std::string kScreenOut = expected::utf8(expected::kScreen);
const std::string kFileOut = expected::utf8(expected::kFile);

TEST(LinuxPlatformEndToEnd, AValidRunShowsTheTitleInUtf8AndTheStagesInOrder) {
    e2e::TempDir dir;
    const e2e::Outcome o = e2e::run(dir.path(), {"100"});
    ASSERT_EQ(o.exit_code, 0);
    const std::string& out = o.stdout_bytes;
    const std::string head = utf8_title() + kScreenOut;
    ASSERT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.rfind(expected::kTitleStart, 0), 0u);

    // Behind a run-time estimate, if this machine was slow enough to show one, the prompt, the
    // conversion line, the digits and the real duration, in that order.
    const std::string prompt = expected::utf8(expected::prompt("100"));
    const size_t at = out.find(prompt, head.size());
    ASSERT_NE(at, std::string::npos) << out;
    const std::string tail = out.substr(at);
    const std::string stages = prompt + expected::utf8(expected::kConvert + expected::kDone) +
                               oracle::digit_text(oracle::series_sum(100)) +
                               expected::utf8(expected::kDurationHeader + expected::kTimeHead);
    ASSERT_EQ(tail.substr(0, stages.size()), stages);
    EXPECT_TRUE(
        std::regex_match(tail.substr(stages.size()), std::regex("\\d\\d:\\d\\d:\\d\\d\r\n\n")))
        << tail.substr(stages.size());
}

TEST(LinuxPlatformEndToEnd, AFatalErrorShowsItsMessageInUtf8AndExits255) {
    e2e::TempDir dir;
    const e2e::Outcome o = e2e::run(dir.path(), {"7"});
    EXPECT_EQ(o.exit_code, 255);
    EXPECT_EQ(o.stdout_bytes, utf8_title() + expected::utf8(expected::kBadParams));
}

// A standard descriptor closed at start is opened on /dev/null, so the digits file never
// becomes standard output and receives nothing but the digits.
TEST(LinuxPlatformEndToEnd, ClosedStandardDescriptorsNeverLetAMessageIntoTheFile) {
    const std::string digits = oracle::digit_text(oracle::series_sum(100));
    struct Case {
        const char* redirect;
        bool stdout_open;
    };
    const Case cases[] = {
        {">&-", false},
        {"0<&- 2>&-", true},
        {"0<&- >&- 2>&-", false},
        {"0<&-", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirect);
        e2e::TempDir dir;
        const e2e::Outcome o = e2e::run(dir.path(), {"100", "pi.txt"}, c.redirect);
        EXPECT_EQ(o.exit_code, 0);
        EXPECT_EQ(dir.read("pi.txt"), digits);
        if (c.stdout_open) {
            const std::string head = utf8_title() + kFileOut;
            EXPECT_EQ(o.stdout_bytes.substr(0, head.size()), head);
            EXPECT_EQ(o.stdout_bytes.find(" 3.\r\n"), std::string::npos) << "digits on the screen";
        } else {
            EXPECT_EQ(o.stdout_bytes, "");
        }
    }
}

}  // namespace
