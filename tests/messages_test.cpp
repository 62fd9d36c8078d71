// The stored bytes of every message, and code page 437 as the console shows it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <ios>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errorexit.h"
#include "engine/calcpi.h"
#include "output/convert.h"
#include "platform/cp437.h"
#include "shell/cmdline.h"
#include "shell/params.h"
#include "shell/start.h"
#include "support/console_text.h"
#include "support/cp437_oracle.h"
#include "timing/disptime.h"
#include "timing/guesstime.h"

namespace {

// Copies all N bytes, the closing '$' included, so a missing or extra byte in the array shows up
// in the comparison.
template <size_t N>
std::string bytes_of(const std::array<uint8_t, N>& message) {
    return {message.begin(), message.end()};
}

// A console line as the program stores it: with its '$', and an error line without the CR LF
// that the fatal exit prints behind it.
std::string stored(const std::string& line) { return line + "$"; }
std::string stored_error(const std::string& line) {
    // A line without CR LF yields a marker text that no message matches, so a wrong constant fails
    // with its reason instead of losing two bytes of text. The check also keeps size() - 2 from
    // wrapping on a line shorter than two bytes.
    if (!line.ends_with("\r\n")) return "<not an error line: " + line + ">";
    // "Bad\r\n" has five bytes; the first three are kept and the result is "Bad$".
    return line.substr(0, line.size() - 2) + "$";
}

struct MessageCase {
    const char* name;
    std::string stored;
    std::string expected;  // code page 437, with the '$'
};

TEST(Messages, EveryMessageHoldsItsCodePage437BytesAndEndsInDollar) {
    using namespace expected;
    // Whether a row uses stored or stored_error decides if the expected text loses its CR LF; a
    // message that ends the run takes stored_error.
    const MessageCase cases[] = {
        {"BADDOS", bytes_of(BADDOS), stored_error(kBadDos)},
        {"BADCPU", bytes_of(BADCPU), stored_error(kBadCpu)},
        {"FORMATMSG", bytes_of(FORMATMSG), stored_error(kUsage)},
        {"BADPARAMS", bytes_of(BADPARAMS), stored_error(kBadParams)},
        {"ERRCREATE", bytes_of(ERRCREATE), stored_error(kErrCreate)},
        {"SCRNOUT", bytes_of(SCRNOUT), stored(kScreen)},
        {"FILEOUT", bytes_of(FILEOUT), stored(kFile)},
        {"PROMPT1", bytes_of(PROMPT1), stored(kPromptHead)},
        {"PROMPT2", bytes_of(PROMPT2), stored(kPromptEnd)},
        {"NOMEMORY", bytes_of(NOMEMORY), stored_error(kNoMemory)},
        {"CONVERTMSG", bytes_of(CONVERTMSG), stored(kConvert)},
        {"DONEMSG", bytes_of(DONEMSG), stored(kDone)},
        {"ESTIMATEDSTR", bytes_of(ESTIMATEDSTR), stored(kEstimateHeader)},
        {"ELAPSEDSTR", bytes_of(ELAPSEDSTR), stored(kDurationHeader)},
        {"ESTIMATEPROMPT", bytes_of(ESTIMATEPROMPT), stored(kEstimatePrompt)},
        {"ESTIMATECLEAR", bytes_of(ESTIMATECLEAR), stored(kEstimateCleared)},
        {"WRITEERR", bytes_of(WRITEERR), stored_error(kWriteError)},
        {"BADCMDLINE", bytes_of(BADCMDLINE), stored_error(kBadCmdLine)},
    };
    for (const MessageCase& c : cases) {
        // EXPECT, not ASSERT, so one wrong message does not hide the others.
        EXPECT_EQ(c.stored, c.expected) << c.name;
    }
}

// The title's frame is fixed; only its credit words are free.
TEST(Messages, TitleKeepsItsFrame) {
    const std::string title = bytes_of(TITLESTR);
    // find gives the first '$', so finding it at the last index rules out an earlier one, which
    // would end the title too soon.
    ASSERT_EQ(title.find('$'), title.size() - 1) << "the '$' ends the title and only there";
    ASSERT_EQ(title.rfind("\r\n", 0), 0u) << "it opens with CR LF";
    ASSERT_GE(title.size(), 4u);
    ASSERT_EQ(title.substr(title.size() - 4), "\r\n\n$") << "one more LF after the last line";

    // The three lines between the opening CR LF and the final LF, each ending in CR LF.
    std::string_view body(title);
    body.remove_prefix(2);
    // Takes off the final LF and the '$'. From "\r\nA\r\nB\r\nC\r\n\n$" the body left is
    // "A\r\nB\r\nC\r\n", whole lines only. The views in lines point into title, which has to
    // outlive them.
    body.remove_suffix(2);
    std::vector<std::string_view> lines;
    while (!body.empty()) {
        const size_t end = body.find("\r\n");
        // Must stop the test here: npos + 2 would wrap to 1 and the loop would go on cutting
        // single bytes.
        ASSERT_NE(end, std::string_view::npos) << "a line without CR LF";
        lines.push_back(body.substr(0, end));
        body.remove_prefix(end + 2);
    }
    // Stops before lines[0] to lines[2] are read below.
    ASSERT_EQ(lines.size(), 3u);

    const std::string head = expected::kTitleStart.substr(2);  // behind the opening CR LF
    EXPECT_EQ(lines[0].substr(0, head.size()), head);
    // operator[] of a string_view checks no bounds, so the length is asserted before the byte
    // behind the head is read.
    ASSERT_GT(lines[0].size(), head.size()) << "a credit text follows the two blanks";
    EXPECT_NE(lines[0][head.size()], ' ');
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(lines[i].substr(0, 6), "      ") << "line " << i + 1;
        ASSERT_GT(lines[i].size(), 6u);
        EXPECT_NE(lines[i][6], ' ') << "line " << i + 1 << " is indented by exactly six blanks";
    }
    for (std::string_view line : lines) {
        for (char c : line) {
            // Where char is signed, code page 437 bytes from 0x80 up are negative and would fail
            // without the cast.
            EXPECT_GE(static_cast<uint8_t>(c), 0x20) << "a control byte inside a title line";
        }
        EXPECT_EQ(line.find('@'), std::string_view::npos) << "no contact address in the credit";
        EXPECT_EQ(line.find("www"), std::string_view::npos);
        EXPECT_EQ(line.find("http"), std::string_view::npos);
    }
}

// No message uses these, but the encoder must handle two- and three-byte characters alike.
TEST(Messages, TheEncoderMapsCharactersOfEveryWidthToTheirCodePage437Bytes) {
    // constexpr makes the encoder run at compile time. The no-break space is written as an escape
    // because it would look like a plain blank; it becomes 0xFF.
    constexpr auto sample = dos_message<"Çü₧ƒ░▒█ßαπΣµ≡±÷■\u00A0ÿ">();
    EXPECT_EQ(bytes_of(sample),
              "\x80\x81\x9E\x9F\xB0\xB1\xDB\xE1\xE0\xE3\xE4\xE6\xF0\xF1\xF6\xFE\xFF\x98$");
}

TEST(Cp437, EveryHighByteShowsAsTheCharacterIconvGives) {
    // The counter is wider than a byte, since a uint8_t would wrap from 0xFF to 0 and never end
    // the loop.
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const std::string ours(platform::utf8_of(static_cast<uint8_t>(b)).view());
        EXPECT_EQ(ours, oracle::utf8_from_cp437(std::string(1, static_cast<char>(b))))
            << "byte " << std::hex << b;
    }
}

TEST(Cp437, BytesBelow80hPassUnchanged) {
    for (unsigned b = 0; b < 0x80; ++b) {
        const std::string ours(platform::utf8_of(static_cast<uint8_t>(b)).view());
        // Built with a length, so for byte 0 a string of one NUL is expected, not an empty one.
        EXPECT_EQ(ours, std::string(1, static_cast<char>(b))) << "byte " << std::hex << b;
    }
    // The control characters inside the messages, in particular.
    std::string controls;
    for (uint8_t c : {'\r', '\n', '\t', '\a'}) controls += platform::utf8_of(c).view();
    EXPECT_EQ(controls, "\r\n\t\a");
}

}  // namespace
