/*
 * Turns the tokens left by GETPARAMS, which must have run first, into the digit count, the output
 * handle and the prompt.
 */
#include "shell/cmdline.h"

#include <cstdint>

#include "core/binasc.h"
#include "core/errorexit.h"
#include "core/runvars.h"
#include "shell/params.h"

void NOPARAMS() {
    if (GETNUMPARAMS() == 0) ERROREXIT(FORMATMSG);
}

void PARSENUM() {
    const DecimalValue n = ASCDECTOBIN(GETONEPARAM(0));
    if (n.failed || n.value > MOST_DIGITS || n.value < FEWEST_DIGITS) ERROREXIT(BADPARAMS);
    DIGITS = n.value;
}

void SETUPOUTPUT() {
    DECPTR = 0;
    COLPTR = 0;
    // Without a second token HANDLE keeps its value; tokens after the second are ignored.
    if (GETNUMPARAMS() <= 1) {
        print_message(SCRNOUT);
        return;
    }
    platform::Handle handle;
    if (!platform::current().create_file(reinterpret_cast<const char*>(GETONEPARAM(1)), handle)) {
        ERROREXIT(ERRCREATE);
    }
    HANDLE = handle;
    print_message(FILEOUT);
}

void DISPLAYPROMPT() {
    print_message(PROMPT1);
    uint8_t* count = GETONEPARAM(0);
    // print_string stops at '$', not at a zero byte.
    STRNULLTODOLLAR(count);
    platform::current().print_string(count);
    print_message(PROMPT2);
}
