// The stored bytes of every message, and code page 437 as the console shows it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errorexit.h"
#include "engine/calcpi.h"
#include "output/convert.h"
#include "platform/cp437.h"
#include "shell/cmdline.h"
#include "shell/params.h"
#include "shell/start.h"
#include "support/cp437_oracle.h"
#include "timing/disptime.h"
#include "timing/guesstime.h"

namespace {

template <size_t N>
std::string bytes_of(const std::array<uint8_t, N>& message) {
    return {message.begin(), message.end()};
}

struct MessageCase {
    const char* name;
    std::string stored;
    std::string expected;  // code page 437, with the '$'
};

TEST(Messages, EveryMessageHoldsItsCodePage437BytesAndEndsInDollar) {
    const MessageCase cases[] = {
        {"BADDOS", bytes_of(BADDOS), "DOS, version 2.0 ou plus requis.$"},
        {"BADCPU", bytes_of(BADCPU), "Un processeur 80386 ou 80486 est requis.$"},
        {"FORMATMSG", bytes_of(FORMATMSG),
         "Ce programme calcule pi avec un maximum de 157822 d\x82"
         "cimales.\r\n\n"
         "Syntax: RUVA n [fnom]\r\n"
         "\tn       Nombre de d\x82"
         "cimales de pi\r\n"
         "\tfnom    Si pr\x82sent, nom du fichier dans lequel pi sera sauvegard\x82$"},
        {"BADPARAMS", bytes_of(BADPARAMS),
         "Doit \x88tre compris entre 8 et 157822 d\x82"
         "cimales.$"},
        {"ERRCREATE", bytes_of(ERRCREATE),
         "Erreur en cr\x82"
         "ant le fichier de sauvegarde.$"},
        {"SCRNOUT", bytes_of(SCRNOUT),
         "Affichage pr\x82vu sur l'\x82"
         "cran.\r\n\n$"},
        {"FILEOUT", bytes_of(FILEOUT), "Calcul sauvegard\x82 dans un fichier ASCII.\r\n\n$"},
        {"PROMPT1", bytes_of(PROMPT1), "Calcul de pi avec $"},
        {"PROMPT2", bytes_of(PROMPT2),
         " d\x82"
         "cimales...$"},
        {"NOMEMORY", bytes_of(NOMEMORY), "Erreur d'allocation de M\x82moire.$"},
        {"CONVERTMSG", bytes_of(CONVERTMSG),
         "\rConvertion du calcul binaire de pi en d\x82"
         "cimales... $"},
        {"DONEMSG", bytes_of(DONEMSG), "\aEffectu\x82.\r\n\n$"},
        {"ESTIMATEDSTR", bytes_of(ESTIMATEDSTR), "\rEstimation... $"},
        {"ELAPSEDSTR", bytes_of(ELAPSEDSTR),
         "\r\n\nDur\x82"
         "e r\x82"
         "elle du calcul... $"},
        {"ESTIMATEPROMPT", bytes_of(ESTIMATEPROMPT), "Calcul du temps estim\x82...$"},
        // As many blanks as the estimate prompt has characters.
        {"ESTIMATECLEAR", bytes_of(ESTIMATECLEAR), "\r" + std::string(25, ' ') + "\r$"},
        {"WRITEERR", bytes_of(WRITEERR),
         "Erreur d'\x82"
         "criture des d\x82"
         "cimales.$"},
        {"BADCMDLINE", bytes_of(BADCMDLINE),
         "Ligne de commande trop longue, ou nom contenant un blanc.$"},
    };
    for (const MessageCase& c : cases) {
        EXPECT_EQ(c.stored, c.expected) << c.name;
    }
}

// The title's frame is fixed; only its credit words are free.
TEST(Messages, TitleKeepsItsFrame) {
    const std::string title = bytes_of(TITLESTR);
    ASSERT_EQ(title.find('$'), title.size() - 1) << "the '$' ends the title and only there";
    ASSERT_EQ(title.rfind("\r\n", 0), 0u) << "it opens with CR LF";
    ASSERT_GE(title.size(), 4u);
    ASSERT_EQ(title.substr(title.size() - 4), "\r\n\n$") << "one more LF after the last line";

    // The three lines between the opening CR LF and the final LF, each ending in CR LF.
    std::string_view body(title);
    body.remove_prefix(2);
    body.remove_suffix(2);
    std::vector<std::string_view> lines;
    while (!body.empty()) {
        const size_t end = body.find("\r\n");
        ASSERT_NE(end, std::string_view::npos) << "a line without CR LF";
        lines.push_back(body.substr(0, end));
        body.remove_prefix(end + 2);
    }
    ASSERT_EQ(lines.size(), 3u);

    const std::string_view head = "RUVA V1.51 (1992) --  ";
    EXPECT_EQ(lines[0].substr(0, head.size()), head);
    ASSERT_GT(lines[0].size(), head.size()) << "a credit text follows the two blanks";
    EXPECT_NE(lines[0][head.size()], ' ');
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(lines[i].substr(0, 6), "      ") << "line " << i + 1;
        ASSERT_GT(lines[i].size(), 6u);
        EXPECT_NE(lines[i][6], ' ') << "line " << i + 1 << " is indented by exactly six blanks";
    }
    for (std::string_view line : lines) {
        for (char c : line) {
            EXPECT_GE(static_cast<uint8_t>(c), 0x20) << "a control byte inside a title line";
        }
        EXPECT_EQ(line.find('@'), std::string_view::npos) << "no contact address in the credit";
        EXPECT_EQ(line.find("www"), std::string_view::npos);
        EXPECT_EQ(line.find("http"), std::string_view::npos);
    }
}

// No message uses these, but the encoder must handle two- and three-byte characters alike.
TEST(Messages, TheEncoderMapsCharactersOfEveryWidthToTheirCodePage437Bytes) {
    constexpr auto sample = dos_message<"Çü₧ƒ░▒█ßαπΣµ≡±÷■\u00A0ÿ">();
    EXPECT_EQ(bytes_of(sample),
              "\x80\x81\x9E\x9F\xB0\xB1\xDB\xE1\xE0\xE3\xE4\xE6\xF0\xF1\xF6\xFE\xFF\x98$");
}

TEST(Cp437, EveryHighByteShowsAsTheCharacterIconvGives) {
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        std::string ours;
        platform::append_utf8(ours, static_cast<uint8_t>(b));
        EXPECT_EQ(ours, oracle::utf8_from_cp437(std::string(1, static_cast<char>(b))))
            << "byte " << std::hex << b;
    }
}

TEST(Cp437, BytesBelow80hPassUnchanged) {
    for (unsigned b = 0; b < 0x80; ++b) {
        std::string ours;
        platform::append_utf8(ours, static_cast<uint8_t>(b));
        EXPECT_EQ(ours, std::string(1, static_cast<char>(b))) << "byte " << std::hex << b;
    }
    // The control characters inside the messages, in particular.
    std::string controls;
    for (uint8_t c : {'\r', '\n', '\t', '\a'}) platform::append_utf8(controls, c);
    EXPECT_EQ(controls, "\r\n\t\a");
}

}  // namespace
