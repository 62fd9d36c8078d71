// The command tail: how the Linux platform builds it from the words typed, and how the tokenizer
// turns it, in place, into zero-terminated tokens.
#include "shell/params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_tail.h"
#include "support/simulated_platform.h"

namespace {

constexpr size_t AREA = platform::COMMAND_TAIL_SIZE;
using Area = std::array<uint8_t, AREA>;

bool separator(uint8_t c) { return c == ' ' || c == '\t' || c == '\r'; }

// The tokenizer as first designed, step by step: remaining counts the text and the CR, the copy
// runs up to the next separator whatever remaining says, the zero byte goes where the writing
// position stands. Gives nothing when it would step outside the area.
std::optional<Area> first_design(Area a) {
    uint16_t remaining = static_cast<uint16_t>(a[0] + 1);
    a[0] = 0;
    size_t read = 1;
    size_t write = 1;
    for (;;) {
        for (;;) {
            if (read >= AREA) return std::nullopt;
            if (!separator(a[read])) break;
            ++read;
            --remaining;
            if (remaining == 0) return a;
        }
        do {
            a[write++] = a[read++];
            --remaining;
            if (read >= AREA) return std::nullopt;
        } while (!separator(a[read]));
        if (write >= AREA) return std::nullopt;
        a[write++] = 0;
        ++a[0];
    }
}

// What any tail must give: the text is the length byte's count of bytes, cut at the area's end;
// its tokens are the runs of bytes other than the separators, and they are kept, in order,
// for as long as each one and its zero byte fit in the area.
std::vector<std::string> expected_tokens(const Area& a) {
    const size_t end = std::min<size_t>(1 + a[0], AREA);
    std::vector<std::string> tokens;
    std::string current;
    for (size_t i = 1; i <= end; ++i) {
        if (i < end && !separator(a[i])) {
            current.push_back(static_cast<char>(a[i]));
        } else if (!current.empty()) {
            tokens.push_back(current);
            current.clear();
        }
    }
    std::vector<std::string> kept;
    size_t used = 1;
    for (const std::string& t : tokens) {
        if (used + t.size() + 1 > AREA) break;
        kept.push_back(t);
        used += t.size() + 1;
    }
    return kept;
}

std::string printable(const Area& a) {
    std::string s;
    for (uint8_t c : a) {
        if (c >= 0x20 && c < 0x7F) {
            s.push_back(static_cast<char>(c));
        } else {
            s += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
        }
    }
    return s;
}

// Runs the tokenizer over this area, the area being its own 128-byte allocation.
struct Tokenized {
    sim::SimulatedPlatform platform;
    Area after{};
    explicit Tokenized(const Area& before) {
        platform.set_command_tail({before.begin(), before.end()});
        platform::install(platform);
        GETPARAMS();
        std::copy_n(platform.command_tail(), AREA, after.begin());
    }
};

// The area holds the tokens packed from offset 1, each with its zero byte, their count at 0,
// and GETONEPARAM finds each of them.
void expect_token_form(Tokenized& t, const Area& before) {
    const std::vector<std::string> tokens = expected_tokens(before);
    ASSERT_EQ(GETNUMPARAMS(), tokens.size()) << printable(before);
    EXPECT_EQ(t.after[0], tokens.size());
    size_t at = 1;
    for (const std::string& token : tokens) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t.after[at]), token.size()), token)
            << printable(before);
        EXPECT_EQ(t.after[at + token.size()], 0) << printable(before);
        at += token.size() + 1;
    }
    // GETONEPARAM counts zero bytes, so it finds tokens only in a tail without any.
    const bool zero_free = std::none_of(tokens.begin(), tokens.end(), [](const std::string& s) {
        return s.find('\0') != std::string::npos;
    });
    uint8_t* base = t.platform.command_tail();
    for (size_t i = 0; zero_free && i < tokens.size(); ++i) {
        uint8_t* p = GETONEPARAM(static_cast<uint8_t>(i));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p)), tokens[i]) << printable(before);
    }
    EXPECT_EQ(GETONEPARAM(static_cast<uint8_t>(tokens.size())), base + 1);
    EXPECT_EQ(GETONEPARAM(255), base + 1);
}

// A text of that length from blanks, TABs and a few token bytes (CRs too, when allowed),
// and random bytes behind the CR.
Area random_tail(std::mt19937& rng, size_t length, bool leading_blank, bool inner_cr) {
    static const std::string token_bytes = "0123456789abcxyz.:\\$\x80\xFF\n";
    Area a{};
    for (uint8_t& b : a) b = static_cast<uint8_t>(rng());
    a[0] = static_cast<uint8_t>(length);
    const unsigned blank_odds = 1 + rng() % 4;  // some texts are mostly blanks, some dense
    for (size_t i = 1; i <= length; ++i) {
        const unsigned r = rng() % 8;
        if (r < blank_odds) {
            a[i] = (inner_cr && r == 0) ? '\r' : (rng() % 3 == 0 ? '\t' : ' ');
        } else {
            a[i] = static_cast<uint8_t>(token_bytes[rng() % token_bytes.size()]);
        }
    }
    if (length > 0) {
        if (leading_blank) {
            a[1] = rng() % 2 ? ' ' : '\t';
        } else {
            a[1] = static_cast<uint8_t>(token_bytes[rng() % token_bytes.size()]);
        }
    }
    if (length + 1 < AREA) a[length + 1] = '\r';
    return a;
}

TEST(Separators, AreExactlyBlankTabAndCr) {
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(SEPARATORS(static_cast<uint8_t>(c)), c == 0x20 || c == 0x09 || c == 0x0D) << c;
    }
}

// For a tail that starts with a separator and has its CR behind the text, the first design is
// sound: the whole area, tokens and untouched bytes behind them alike, must be the same.
TEST(GetParams, MatchesTheFirstDesignOnEveryTailThatStartsWithABlank) {
    std::mt19937 rng(126);
    for (size_t length = 1; length <= 126; ++length) {
        for (int round = 0; round < 40; ++round) {
            const Area before = random_tail(rng, length, true, round % 4 == 0);
            const std::optional<Area> reference = first_design(before);
            ASSERT_TRUE(reference.has_value()) << printable(before);
            Tokenized t(before);
            ASSERT_EQ(t.after, *reference)
                << "before: " << printable(before) << "\nafter:  " << printable(t.after)
                << "\nwanted: " << printable(*reference);
            expect_token_form(t, before);
        }
    }
}

// Without the leading blank the first design would store a token's zero byte over the separator
// it has still to read; these tails must come out as their tokens all the same, up to the
// text of 127 bytes that has no room for its CR.
TEST(GetParams, TailsWithoutTheLeadingBlankOfEveryLength) {
    std::mt19937 rng(127);
    for (size_t length = 0; length <= 127; ++length) {
        for (int round = 0; round < 40; ++round) {
            const Area before = random_tail(rng, length, false, round % 4 == 0);
            Tokenized t(before);
            expect_token_form(t, before);
        }
    }
}

Area tail_of(uint8_t length, const std::string& text, uint8_t filler) {
    Area a{};
    a.fill(filler);
    a[0] = length;
    std::copy(text.begin(), text.end(), a.begin() + 1);
    return a;
}

struct LyingCase {
    const char* what;
    Area before;
    std::vector<std::string> tokens;
};

// A length byte that says more than the text holds: the text ends at the area's end, and a
// token that runs into it with no room for its zero byte is not a token.
TEST(GetParams, ALengthByteThatLiesNeverLeadsOutsideTheArea) {
    // Zero bytes are no separators: behind the CR they make a token of their own.
    const auto zeros = [](size_t n) { return std::string(n, '\0'); };
    const std::string typed = " 100 pi.txt\r";
    const std::string full_no_blank = "100 pi.txt" + std::string(117, 'x');  // 127 bytes
    const std::vector<LyingCase> cases = {
        {"larger than the text, zeros behind", tail_of(20, typed, 0), {"100", "pi.txt", zeros(8)}},
        {"larger than the text, blanks behind", tail_of(20, typed, ' '), {"100", "pi.txt"}},
        {"127, zeros behind", tail_of(127, typed, 0), {"100", "pi.txt", zeros(115)}},
        {"255, zeros behind", tail_of(255, typed, 0), {"100", "pi.txt", zeros(115)}},
        {"255, token bytes behind",
         tail_of(255, typed, 'x'),
         {"100", "pi.txt", std::string(115, 'x')}},
        {"255, blanks behind", tail_of(255, typed, ' '), {"100", "pi.txt"}},
        {"127 bytes of text, no CR", tail_of(127, full_no_blank, 'x'), {"100"}},
        {"127 bytes, last token fits",
         tail_of(127, "100 " + std::string(121, 'y') + " z", 0),
         {"100", std::string(121, 'y')}},
        {"255 over a text without blanks", tail_of(255, std::string(127, '7'), '7'), {}},
        {"shorter than the text", tail_of(4, " 100 pi.txt\r", 0), {"100"}},
        {"ends inside a token", tail_of(7, " 100 pi.txt\r", 0), {"100", "pi"}},
        {"zero over a text", tail_of(0, " 100 pi.txt\r", 0), {}},
    };
    for (const LyingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(expected_tokens(c.before), c.tokens);  // the reading this table relies on
        Tokenized t(c.before);
        expect_token_form(t, c.before);
    }
}

// Any bytes at all, any length byte: only the area is touched (the sanitizer build checks
// the reads), and the tokens are those of the text the length byte marks.
TEST(GetParams, ArbitraryAreas) {
    std::mt19937 rng(255);
    for (int round = 0; round < 5000; ++round) {
        Area before{};
        const unsigned kind = rng() % 3;
        for (uint8_t& b : before) {
            b = kind == 0 ? static_cast<uint8_t>(rng())
                          : static_cast<uint8_t>(" \t\rx0"[rng() % 5]);
        }
        before[0] = static_cast<uint8_t>(rng());
        Tokenized t(before);
        expect_token_form(t, before);
    }
}

TEST(GetParams, SixtyThreeOneByteTokensFillTheArea) {
    std::string text;
    for (int i = 0; i < 63; ++i) text += " 9";
    Area before = tail_of(static_cast<uint8_t>(text.size()), text + "\r", 0);
    Tokenized t(before);
    EXPECT_EQ(GETNUMPARAMS(), 63);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(GETONEPARAM(62))), "9");
    expect_token_form(t, before);
}

struct LineCase {
    std::vector<std::string_view> words;
    std::optional<std::string> text;  // the tail's text, or nothing when refused
};

// The word that, behind " 100 ", makes a text of exactly that length.
std::string name_for_text_of(size_t length) { return std::string(length - 5, 'n'); }

TEST(CommandTail, BuiltFromTheWordsAsDosBuildsIt) {
    const std::string fits = name_for_text_of(126);
    const std::string fits_padded = fits + "  \t";
    const std::string too_long = name_for_text_of(127);
    const std::vector<LineCase> cases = {
        {{}, ""},
        {{"100"}, " 100"},
        {{"100", "pi.txt"}, " 100 pi.txt"},
        {{"100", "pi.txt", "extra"}, " 100 pi.txt extra"},
        {{" 100 ", "\tpi.txt\t\t", "  "}, " 100 pi.txt"},
        {{"", " ", "\t", "100"}, " 100"},
        {{" ", "\t \t"}, ""},
        {{"100\r"}, " 100"},
        {{"100", fits}, " 100 " + fits},
        {{"100", fits_padded}, " 100 " + fits},
        {{"100", too_long}, std::nullopt},
        {{"100", "my pi.txt"}, std::nullopt},
        {{"100", "my\tpi.txt"}, std::nullopt},
        {{"100", "my\rpi.txt"}, std::nullopt},
        {{" 1 0 0 "}, std::nullopt},
        {{"100", "a", "b", "c", std::string_view(fits).substr(0, 120)}, std::nullopt},
    };
    for (const LineCase& c : cases) {
        std::string shown;
        for (std::string_view w : c.words) shown += "[" + std::string(w) + "]";
        Area area;
        area.fill(0xEE);
        const Area untouched = area;
        const bool carried = platform::build_command_tail(c.words, area);
        ASSERT_EQ(carried, c.text.has_value()) << shown;
        if (!carried) {
            EXPECT_EQ(area, untouched) << shown;
            continue;
        }
        const std::string& text = *c.text;
        EXPECT_EQ(area[0], text.size()) << shown;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&area[1]), text.size()), text) << shown;
        EXPECT_EQ(area[1 + text.size()], '\r') << shown;
    }
}

}  // namespace
