// Arbitrary words through the building of the command tail: either the tail carries the words
// and the tokenizer gives them back as typed (less blanks and TABs at their ends), or the command
// line is refused.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/runvars.h"
#include "platform/command_tail.h"
#include "shell/params.h"
#include "support/simulated_platform.h"

namespace {

bool separator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

// The input is the words one after another, each ended by a zero byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (!word.empty()) words.push_back(word);
    const std::vector<std::string_view> views(words.begin(), words.end());

    std::vector<std::string> expected;
    for (std::string w : words) {
        while (!w.empty() && separator(w.front())) w.erase(w.begin());
        while (!w.empty() && separator(w.back())) w.pop_back();
        if (!w.empty()) expected.push_back(w);
    }

    std::array<uint8_t, platform::COMMAND_TAIL_SIZE> area{};
    if (!platform::build_command_tail(views, area)) {
        size_t length = 0;
        bool split = false;
        for (const std::string& w : expected) {
            length += 1 + w.size();
            for (char c : w) split = split || separator(c);
        }
        check(split || length > 126);
        return 0;
    }
    sim::SimulatedPlatform dos(64);
    dos.set_command_tail(std::vector<uint8_t>(area.begin(), area.end()));
    platform::install(dos);
    reset_run_variables();
    GETPARAMS();
    check(GETNUMPARAMS() == expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto* token = reinterpret_cast<const char*>(GETONEPARAM(static_cast<uint8_t>(i)));
        check(std::string(token) == expected[i]);
    }
    return 0;
}
