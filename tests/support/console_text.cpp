/*
 * Cuts the part of a captured console that a test compares, taking the expected marker lines as
 * cut points; a missing marker is recorded as a test failure, yet the caller still gets a string
 * back.
 */
#include "support/console_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace expected {

std::string screen_digits(const std::string& console, Encoding encoding) {
    auto shown = [encoding](const std::string& line) {
        return encoding == Encoding::utf8 ? utf8(line) : line;
    };
    const std::string done = shown(kDone);
    const size_t at = console.find(done);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no end of the conversion on the console:\n" << console;
        return {};
    }
    const size_t from = at + done.size();
    // npos is the largest size_t, so the minimum is the earlier marker when both are found and the
    // one present when the other is missing.
    const size_t end = std::min(console.find(shown(kDurationHeader), from),
                                console.find(shown(kWriteError), from));
    if (end == std::string::npos) {
        ADD_FAILURE() << "neither the duration nor the write error behind the digits:\n" << console;
        return console.substr(from);
    }
    return console.substr(from, end - from);
}

std::string after_title(const std::string& console) {
    EXPECT_EQ(console.rfind(kTitleStart, 0), 0u) << console;
    const size_t end = console.find("\r\n\n");
    EXPECT_NE(end, std::string::npos) << console;
    if (end == std::string::npos) return console;
    // The 3 steps over CR LF LF itself.
    return console.substr(end + 3);
}

}  // namespace expected
