// The command line RUVA n [fnom] over the simulated platform: the usage message, the digit count,
// the output channel and the prompt, in single stages and in whole runs.
#include "shell/cmdline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/runvars.h"
#include "shell/params.h"
#include "support/console_text.h"
#include "support/simulated_platform.h"

namespace {

using expected::after_title;
using expected::kBadCmdLine;
using expected::kBadParams;
using expected::kErrCreate;
using expected::kFile;
using expected::kScreen;
using expected::kUsage;
using expected::prompt;

// A 128-byte tail area: the length byte, the text, and the filler behind it.
std::vector<uint8_t> tail_bytes(uint8_t length, const std::string& text, uint8_t filler) {
    std::vector<uint8_t> t(128, filler);
    t[0] = length;
    std::copy(text.begin(), text.end(), t.begin() + 1);
    return t;
}

// One fatal run: exactly the message behind the title, exit code 255, no file created.
void expect_refused(const sim::Run& r, const std::string& message, const std::string& what) {
    EXPECT_EQ(r.exit_code, 255) << what;
    EXPECT_EQ(after_title(r.platform->console), message) << what;
    EXPECT_TRUE(r.platform->created.empty()) << what;
}

TEST(CommandLine, NoTokenShowsTheUsage) {
    const std::vector<std::vector<std::string_view>> lines = {
        {}, {" "}, {"\t"}, {"  ", "\t \t", ""}};
    for (const auto& words : lines) {
        expect_refused(sim::run_words(words), kUsage, std::to_string(words.size()) + " words");
    }
    // The same from raw tails: with and without the leading blank, a length byte of 0 over a
    // text, one that says more than the text holds.
    const std::vector<std::vector<uint8_t>> tails = {
        tail_bytes(0, "\r", 0),
        tail_bytes(1, " \r", 0),
        tail_bytes(4, "\t \t \r", 0),
        tail_bytes(3, "\r\r\r\r", 0),
        tail_bytes(0, "100\r", 0),
        tail_bytes(126, " \t\r", ' '),
        tail_bytes(255, "", '\t'),
        {},  // an area of zeros: the first input the tail fuzzer tried
    };
    for (const std::vector<uint8_t>& tail : tails) {
        sim::Run r{std::make_unique<sim::SimulatedPlatform>(), 0};
        r.platform->set_command_tail(tail);
        r.exit_code = sim::run(*r.platform);
        expect_refused(r, kUsage, "length byte " + std::to_string(tail.empty() ? 0 : tail[0]));
    }
}

TEST(CommandLine, ACountOutsideEightTo157822IsRefusedBeforeAnyFile) {
    const std::vector<std::string_view> counts = {
        "7", "157823",   "12a", "-5",   "+5",         "4294967296", "9999999999",
        "0", "00000007", "1e3", "100.", "4294967395",  // 4294967395 is 100 modulo 2^32
    };
    for (std::string_view count : counts) {
        expect_refused(sim::run_words({count}), kBadParams, std::string(count));
        expect_refused(sim::run_words({count, "pi.txt"}), kBadParams, std::string(count));
        expect_refused(sim::run_words({count, "pi.txt", "extra"}), kBadParams, std::string(count));
    }
}

// The stages ahead of the estimate, as the run sequence calls them; gives the exit code when one
// of them ended the run.
std::optional<uint8_t> command_line_stages(sim::SimulatedPlatform& p) {
    platform::install(p);
    reset_run_variables();
    try {
        GETPARAMS();
        NOPARAMS();
        PARSENUM();
        SETUPOUTPUT();
    } catch (const sim::RunEnded& ended) {
        return ended.exit_code;
    }
    return std::nullopt;
}

TEST(CommandLine, AcceptedCountsBecomeDigits) {
    const std::vector<std::pair<std::string_view, uint32_t>> cases = {
        {"8", 8},
        {"157822", 157822},
        {"100", 100},
        {"0100", 100},
        {"0000000000100", 100},
        {"000000000000000000000000000000157822", 157822},
        {"000000000000000000000000000000000008", 8},
    };
    for (const auto& [count, digits] : cases) {
        sim::SimulatedPlatform p;
        p.set_command_line({count});
        ASSERT_EQ(command_line_stages(p), std::nullopt) << count;
        EXPECT_EQ(DIGITS, digits) << count;
        EXPECT_EQ(HANDLE, 1) << count;
        EXPECT_EQ(p.console.substr(p.console.size() - kScreen.size()), kScreen) << count;
    }
}

TEST(CommandLine, SetupOutputResetsTheLayoutCountersAndTakesTheSecondToken) {
    sim::SimulatedPlatform p;
    p.set_command_line({"100", "pi.txt", "extra", "more"});
    platform::install(p);
    DECPTR = 4;
    COLPTR = 9;
    GETPARAMS();
    PARSENUM();
    SETUPOUTPUT();
    EXPECT_EQ(DECPTR, 0);
    EXPECT_EQ(COLPTR, 0);
    EXPECT_EQ(p.created, std::vector<std::string>{"pi.txt"});
    EXPECT_NE(HANDLE, 1);
    EXPECT_EQ(p.console, kFile);
}

TEST(CommandLine, ThePromptShowsTheCountAsTypedAndLeavesTheLineOpen) {
    for (std::string_view count : {"100", "0100", "0000000000100", "8", "157822"}) {
        sim::SimulatedPlatform p;
        p.set_command_line({count, "pi.txt"});
        ASSERT_EQ(command_line_stages(p), std::nullopt);
        p.console.clear();
        DISPLAYPROMPT();
        EXPECT_EQ(p.console, prompt(std::string(count)));
    }
}

struct RunCase {
    std::vector<std::string_view> words;
    std::string channel;               // SCRNOUT or FILEOUT
    std::string count;                 // as the prompt shows it
    std::vector<std::string> created;  // files created, in order
};

// Whole runs up to the prompt and on to the end: the channel message, the prompt with no line
// end (the next message opens with a CR of its own), and the digits in the file or on screen.
TEST(CommandLine, WholeRunsAnnounceTheChannelAndThePrompt) {
    const std::vector<RunCase> cases = {
        {{"100"}, kScreen, "100", {}},
        {{"0000000000100", "pi.txt"}, kFile, "0000000000100", {"pi.txt"}},
        {{"100", "pi.txt", "extra"}, kFile, "100", {"pi.txt"}},
        {{"\t100 ", " PI.TXT\t"}, kFile, "100", {"PI.TXT"}},
        {{"8", "eight.txt", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
         kFile,
         "8",
         {"eight.txt"}},
    };
    for (const RunCase& c : cases) {
        const sim::Run r = sim::run_words(c.words);
        std::string shown;
        for (std::string_view w : c.words) shown += "[" + std::string(w) + "]";
        EXPECT_EQ(r.exit_code, 0) << shown;
        const std::string shown_after_title = after_title(r.platform->console);
        const std::string head = c.channel + prompt(c.count);
        ASSERT_EQ(shown_after_title.substr(0, head.size()), head) << shown;
        ASSERT_GT(shown_after_title.size(), head.size()) << shown;
        EXPECT_EQ(shown_after_title[head.size()], '\r') << shown;
        EXPECT_EQ(r.platform->created, c.created) << shown;
        const std::string decimals = " 3.\r\n 141";
        if (c.created.empty()) {
            EXPECT_NE(shown_after_title.find(decimals), std::string::npos) << shown;
        } else {
            EXPECT_EQ(r.platform->file(c.created[0]).substr(0, decimals.size()), decimals) << shown;
            EXPECT_EQ(shown_after_title.find(decimals), std::string::npos) << shown;
        }
    }
}

TEST(CommandLine, AFileThatCannotBeCreatedEndsTheRun) {
    sim::Run r{std::make_unique<sim::SimulatedPlatform>(), 0};
    r.platform->set_command_line({"100", "pi.txt"});
    r.platform->create_fault = {0, true};
    r.exit_code = sim::run(*r.platform);
    expect_refused(r, kErrCreate, "create refused");
    EXPECT_TRUE(r.platform->write_counts.empty());
}

TEST(CommandLine, ALineTheTailCannotCarryIsRefusedBeforeAnyFile) {
    const std::string longest_name(121, 'n');  // " 100 " and this: 126 bytes
    const std::string one_more(122, 'n');
    const std::string one_more_behind_7(124, 'n');  // " 7 " and this: 127 bytes
    const std::vector<std::vector<std::string_view>> refused = {
        {"100", "my pi.txt"},
        {"100", "my\tpi.txt"},
        {"100", "my\rpi.txt"},
        {"100", one_more},
        {"7", one_more_behind_7},  // refused before the count is looked at
        {"1 00"},
    };
    for (const auto& words : refused) {
        std::string shown;
        for (std::string_view w : words) shown += "[" + std::string(w) + "]";
        expect_refused(sim::run_words(words), kBadCmdLine, shown);
    }
    const sim::Run longest = sim::run_words({"100", longest_name});
    EXPECT_EQ(longest.exit_code, 0);
    EXPECT_EQ(longest.platform->created, std::vector<std::string>{longest_name});
}

// Raw tails as another system might leave them: no leading blank, no CR, a length byte that
// says more than the text holds. The run goes on with the tokens the length byte marks.
TEST(CommandLine, RawTailsWithoutTheUsualShape) {
    struct TailCase {
        const char* what;
        std::vector<uint8_t> tail;
        std::string channel;
        std::vector<std::string> created;
    };
    const std::vector<TailCase> cases = {
        {"no leading blank", tail_bytes(3, "100\r", 0), kScreen, {}},
        {"no leading blank, a file", tail_bytes(10, "100 pi.txt\r", 0), kFile, {"pi.txt"}},
        {"TAB ahead, no CR behind", tail_bytes(11, "\t100\tpi.txtXYZ", 'Q'), kFile, {"pi.txt"}},
        {"length 255 over token bytes", tail_bytes(255, " 100 pi.txt\r", 'x'), kFile, {"pi.txt"}},
        {"length 127, the name runs to the end with no room for its zero",
         tail_bytes(127, "100 pi", 'x'),
         kScreen,
         {}},
        {"length 127 of blanks behind", tail_bytes(127, "100", ' '), kScreen, {}},
    };
    for (const TailCase& c : cases) {
        sim::SimulatedPlatform p;
        p.set_command_tail(c.tail);
        const uint8_t code = sim::run(p);
        EXPECT_EQ(code, 0) << c.what;
        const std::string head = c.channel + prompt("100");
        EXPECT_EQ(after_title(p.console).substr(0, head.size()), head) << c.what;
        EXPECT_EQ(p.created, c.created) << c.what;
    }
}

}  // namespace
