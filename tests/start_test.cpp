// The run sequence's checks ahead of the stages, over the simulated platform.
#include <gtest/gtest.h>

#include "support/simulated_platform.h"

namespace {

// The title frame, as the console shows it in code page 437.
const std::string kTitleStart = "\r\nRUVA V1.51 (1992) --  ";

TEST(Start, TitleComesFirstOnEveryRun) {
    for (auto words : std::vector<std::vector<std::string_view>>{{}, {"7"}, {"100"}}) {
        sim::Run r = sim::run_words(words);
        EXPECT_EQ(r.platform->console.rfind(kTitleStart, 0), 0u) << r.platform->console;
    }
}

}  // namespace
