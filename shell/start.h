// The entry point and the whole run sequence.
#pragma once

#include "core/message.h"
#include "core/runvars.h"

inline constexpr auto TITLESTR = dos_message<
    "\r\nRUVA V1.51 (1992) --  Calcul de pi en virgule fixe, sur des mots de 32 bits.\r\n"
    "      pi = 48 arctan(1/18) + 32 arctan(1/57) - 20 arctan(1/239)\r\n"
    "      Jusqu'à 157822 décimales, à l'écran ou dans un fichier texte.\r\n\n">();
static_assert(names_count(TITLESTR, MOST_DIGITS), "the title names MOST_DIGITS");
inline constexpr auto BADDOS = dos_message<"DOS, version 2.0 ou plus requis.">();
inline constexpr auto BADCPU = dos_message<"Un processeur 80386 ou 80486 est requis.">();

// Runs every stage once, in order, and ends with exit code 0; never returns.
[[noreturn]] void START();

// Returns only under DOS 2.0 or later.
void NODOS1();

// Returns only on an 80386 or later processor.
void IS386();

// Gives back to the system all memory behind the program's stack.
void SHRINKMEM();
