// The command line of the built program: what it prints (code page 437 shown as UTF-8), its exit
// code, and the files it leaves in its folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/binary.h"
#include "support/console_text.h"
#include "support/oracle.h"

namespace {

// The console lines as a terminal receives them: UTF-8.
const std::string kUsage = expected::utf8(expected::kUsage);
const std::string kBadParams = expected::utf8(expected::kBadParams);
const std::string kErrCreate = expected::utf8(expected::kErrCreate);
const std::string kBadCmdLine = expected::utf8(expected::kBadCmdLine);
const std::string kScreen = expected::utf8(expected::kScreen);
const std::string kFile = expected::utf8(expected::kFile);

std::string prompt(const std::string& count) { return expected::utf8(expected::prompt(count)); }

using expected::after_title;

std::set<std::string> entries(const e2e::TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        names.insert(e.path().filename().string());
    }
    return names;
}

void put(const e2e::TempDir& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() / name, std::ios::binary) << bytes;
}

std::string shown(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += "[" + a + "]";
    return s;
}

const std::string& hundred_decimals() {
    static const std::string text = oracle::digit_text(oracle::series_sum(100));
    return text;
}

// Refused command lines: exactly the message behind the title, exit code 255, and the folder
// as it was: a file named on the line is neither created nor emptied.
TEST(CommandLineBinary, RefusedLinesTouchNoFile) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, kUsage},
        {{"  ", "\t"}, kUsage},
        {{"7", "keep.txt"}, kBadParams},
        {{"157823", "keep.txt"}, kBadParams},
        {{"12a", "keep.txt"}, kBadParams},
        {{"-5", "keep.txt"}, kBadParams},
        {{"+5", "new.txt"}, kBadParams},
        {{"4294967296", "new.txt"}, kBadParams},
        {{"9999999999", "keep.txt", "extra"}, kBadParams},
        {{"100", "my pi.txt"}, kBadCmdLine},
        {{"100", "keep.txt", "a\tb"}, kBadCmdLine},
        {{"100", std::string(122, 'n')}, kBadCmdLine},  // a tail of 127 bytes
        {{"100", "missing/pi.txt"}, kErrCreate},
        {{"100", "folder"}, kErrCreate},
    };
    for (const Case& c : cases) {
        e2e::TempDir dir;
        put(dir, "keep.txt", "kept");
        std::filesystem::create_directory(dir.path() / "folder");
        const e2e::Outcome o = e2e::run(dir.path(), c.args);
        EXPECT_EQ(o.exit_code, 255) << shown(c.args);
        EXPECT_EQ(after_title(o.stdout_bytes), c.message) << shown(c.args);
        EXPECT_EQ(entries(dir), (std::set<std::string>{"folder", "keep.txt"})) << shown(c.args);
        EXPECT_EQ(dir.read("keep.txt"), "kept") << shown(c.args);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder")) << shown(c.args);
    }
}

// Accepted lines: the channel message, the prompt with the count as typed and without a line
// end, the digits where they were sent, exit code 0.
TEST(CommandLineBinary, AcceptedLinesChooseTheChannel) {
    struct Case {
        std::vector<std::string> args;
        std::string channel;
        std::string count;
        std::string file;  // where the digits go; empty for the screen
    };
    const std::string longest(121, 'n');  // " 100 " and this: a tail of 126 bytes
    const std::vector<Case> cases = {
        {{"100"}, kScreen, "100", ""},
        {{"100", "pi.txt"}, kFile, "100", "pi.txt"},
        {{"0000000000100", "pi.txt"}, kFile, "0000000000100", "pi.txt"},
        {{"100", "pi.txt", "extra"}, kFile, "100", "pi.txt"},
        {{"100", "keep.txt"}, kFile, "100", "keep.txt"},  // an existing file is emptied first
        {{" 0100\t", "\tpi.txt  "}, kFile, "0100", "pi.txt"},
        {{"100", longest}, kFile, "100", longest},
    };
    for (const Case& c : cases) {
        e2e::TempDir dir;
        put(dir, "keep.txt", std::string(5000, 'k'));
        const e2e::Outcome o = e2e::run(dir.path(), c.args);
        EXPECT_EQ(o.exit_code, 0) << shown(c.args);
        const std::string out = after_title(o.stdout_bytes);
        const std::string head = c.channel + prompt(c.count);
        ASSERT_EQ(out.substr(0, head.size()), head) << shown(c.args);
        ASSERT_GT(out.size(), head.size()) << shown(c.args);
        EXPECT_EQ(out[head.size()], '\r') << shown(c.args);

        std::set<std::string> expected_entries = {"keep.txt"};
        if (c.file.empty()) {
            EXPECT_NE(out.find(hundred_decimals()), std::string::npos) << shown(c.args);
        } else {
            expected_entries.insert(c.file);
            EXPECT_EQ(dir.read(c.file), hundred_decimals()) << shown(c.args);
            EXPECT_EQ(out.find(" 3.\r\n"), std::string::npos) << shown(c.args);
        }
        if (c.file != "keep.txt") {
            EXPECT_EQ(dir.read("keep.txt"), std::string(5000, 'k')) << shown(c.args);
        }
        EXPECT_EQ(entries(dir), expected_entries) << shown(c.args);
    }
}

}  // namespace
