// The command line RUVA n [fnom]: the digit count, the output channel and the prompt.
#pragma once

#include "core/message.h"
#include "core/runvars.h"

inline constexpr auto FORMATMSG = dos_message<
    "Ce programme calcule pi avec un maximum de 157822 décimales.\r\n\n"
    "Syntax: RUVA n [fnom]\r\n"
    "\tn       Nombre de décimales de pi\r\n"
    "\tfnom    Si présent, nom du fichier dans lequel pi sera sauvegardé">();
inline constexpr auto BADPARAMS = dos_message<"Doit être compris entre 8 et 157822 décimales.">();
static_assert(names_count(FORMATMSG, MOST_DIGITS) && names_count(BADPARAMS, MOST_DIGITS) &&
                  names_count(BADPARAMS, FEWEST_DIGITS),
              "the usage and the range refusal name MOST_DIGITS and FEWEST_DIGITS");
inline constexpr auto ERRCREATE = dos_message<"Erreur en créant le fichier de sauvegarde.">();
inline constexpr auto SCRNOUT = dos_message<"Affichage prévu sur l'écran.\r\n\n">();
inline constexpr auto FILEOUT = dos_message<"Calcul sauvegardé dans un fichier ASCII.\r\n\n">();
inline constexpr auto PROMPT1 = dos_message<"Calcul de pi avec ">();
inline constexpr auto PROMPT2 = dos_message<" décimales...">();

// The usage message when there is no token.
void NOPARAMS();
// DIGITS from the first token, 8 to 157822, or BADPARAMS.
void PARSENUM();
// The screen for one token; otherwise the file named by the second token, created.
void SETUPOUTPUT();
// The prompt, with the digit count exactly as typed; the line is left open.
void DISPLAYPROMPT();
