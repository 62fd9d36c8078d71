// The program's console lines that several tests expect, written out here in code page 437
// rather than taken from the program; utf8() gives them as the Linux console shows them.
#pragma once

#include <string>

#include "support/cp437_oracle.h"

namespace expected {

inline const std::string kNoMemory =
    "Erreur d'allocation de M\x82"
    "moire.\r\n";
inline const std::string kWriteError =
    "Erreur d'\x82"
    "criture des d\x82"
    "cimales.\r\n";
inline const std::string kErrCreate =
    "Erreur en cr\x82"
    "ant le fichier de sauvegarde.\r\n";
inline const std::string kBadParams =
    "Doit \x88"
    "tre compris entre 8 et 157822 d\x82"
    "cimales.\r\n";
inline const std::string kBadCmdLine =
    "Ligne de commande trop longue, ou nom contenant un blanc.\r\n";
inline const std::string kDurationHeader =
    "\r\n\nDur\x82"
    "e r\x82"
    "elle du calcul... ";

inline std::string utf8(const std::string& cp437) { return oracle::utf8_from_cp437(cp437); }

}  // namespace expected
