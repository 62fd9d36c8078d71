// The command-line tokenizer. It splits the command tail, in place in its 128-byte area, into
// zero-terminated tokens: the token count at offset 0 (80h of the PSP), the tokens from offset 1.
#pragma once

#include <cstdint>

#include "core/message.h"

inline constexpr auto BADCMDLINE =
    dos_message<"Ligne de commande trop longue, ou nom contenant un blanc.">();

// True for the separators of the command line (platform::is_separator): space, TAB and CR.
bool SEPARATORS(uint8_t c);

// Rewrites the command tail into the token form. Ends the program with BADCMDLINE when the
// command line could not be carried by the tail as typed.
void GETPARAMS();

// The token count.
uint8_t GETNUMPARAMS();

// The token of that index; the first one for index 0 or an index not below the count.
uint8_t* GETONEPARAM(uint8_t index);
