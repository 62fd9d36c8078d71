// The program's console lines as the tests expect them, written out here in code page 437 rather
// than taken from the program (0x82 is é, 0x88 ê); utf8() gives them as the Linux console shows
// them. An error line is its message and the CR LF that the fatal exit prints behind it.
#pragma once

#include <string>

#include "support/cp437_oracle.h"

namespace expected {

// The title's frame: CR LF and the start of the line that names the program (ASCII, so the same
// in both encodings). Its credit text is not at issue in the tests.
inline const std::string kTitleStart = "\r\nRUVA V1.51 (1992) --  ";

inline const std::string kBadDos = "DOS, version 2.0 ou plus requis.\r\n";
inline const std::string kBadCpu = "Un processeur 80386 ou 80486 est requis.\r\n";
inline const std::string kUsage =
    "Ce programme calcule pi avec un maximum de 157822 d\x82"
    "cimales.\r\n\n"
    "Syntax: RUVA n [fnom]\r\n"
    "\tn       Nombre de d\x82"
    "cimales de pi\r\n"
    "\tfnom    Si pr\x82"
    "sent, nom du fichier dans lequel pi sera sauvegard\x82"
    "\r\n";
inline const std::string kBadParams =
    "Doit \x88"
    "tre compris entre 8 et 157822 d\x82"
    "cimales.\r\n";
inline const std::string kBadCmdLine =
    "Ligne de commande trop longue, ou nom contenant un blanc.\r\n";
inline const std::string kErrCreate =
    "Erreur en cr\x82"
    "ant le fichier de sauvegarde.\r\n";

// The channel, then the prompt, which leaves its line open.
inline const std::string kScreen =
    "Affichage pr\x82"
    "vu sur l'\x82"
    "cran.\r\n\n";
inline const std::string kFile =
    "Calcul sauvegard\x82"
    " dans un fichier ASCII.\r\n\n";
inline const std::string kPromptHead = "Calcul de pi avec ";
inline const std::string kPromptEnd =
    " d\x82"
    "cimales...";
inline std::string prompt(const std::string& count) { return kPromptHead + count + kPromptEnd; }

// The run-time estimate: its prompt, the blanks that clear it (as many as its characters), the
// header of the estimate line.
inline const std::string kEstimatePrompt = "Calcul du temps estim\x82...";
inline const std::string kEstimateCleared = "\r" + std::string(25, ' ') + "\r";
inline const std::string kEstimateHeader = "\rEstimation... ";

inline const std::string kNoMemory =
    "Erreur d'allocation de M\x82"
    "moire.\r\n";

// The conversion line, overwriting the prompt, and its end with the empty line before the digits.
inline const std::string kConvert =
    "\rConvertion du calcul binaire de pi en d\x82"
    "cimales... ";
inline const std::string kDone =
    "\a"
    "Effectu\x82"
    ".\r\n\n";
inline const std::string kWriteError =
    "Erreur d'\x82"
    "criture des d\x82"
    "cimales.\r\n";

// The real duration: the header, then the time template with HH:MM:SS.
inline const std::string kDurationHeader =
    "\r\n\nDur\x82"
    "e r\x82"
    "elle du calcul... ";
inline const std::string kTimeHead = "temps: ";
inline std::string time_line(const std::string& shown) { return kTimeHead + shown + "\r\n\n"; }

inline std::string utf8(const std::string& cp437) { return oracle::utf8_from_cp437(cp437); }

enum class Encoding { cp437, utf8 };

// The digit text of a run to the screen: what the console shows after the end of the conversion
// line, up to the duration header or the write-error message, whichever comes first. A console
// without the conversion's end, or with neither of the two behind it, is a test failure.
std::string screen_digits(const std::string& console, Encoding encoding = Encoding::cp437);

// What the console shows behind the title (CR LF, the line that names the program, two more lines
// and an empty one); a console that does not open with the title's frame is a test failure.
std::string after_title(const std::string& console);

}  // namespace expected
