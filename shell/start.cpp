#include "shell/start.h"

#include <cstdint>

#include "core/errorexit.h"
#include "core/runvars.h"
#include "engine/calcpi.h"
#include "output/dumppi.h"
#include "platform/platform.h"
#include "platform/stage_times.h"
#include "shell/cmdline.h"
#include "shell/params.h"
#include "timing/disptime.h"
#include "timing/guesstime.h"

namespace {

// The program's block: the PSP, the code and the data, then the 512-byte stack as its last
// part, 32 KiB in all.
constexpr uint16_t STACK_START = 0x07E0;  // paragraphs from the PSP
constexpr uint16_t STACK_PARAGRAPHS = 32;
constexpr uint16_t STACK_TOP = STACK_PARAGRAPHS * platform::PARAGRAPH;

}  // namespace

void NODOS1() {
    if (platform::current().dos_major_version() == 0) ERROREXIT(BADDOS);
}

void IS386() {
    platform::Platform& cpu = platform::current();
    // The 8086 class stores the stack position already lowered by the push.
    if (cpu.push_sp(STACK_TOP) != STACK_TOP) ERROREXIT(BADCPU);
    // The 80286 in real mode keeps the I/O privilege and nested task bits clear.
    if ((cpu.load_flags(0x7000) & 0x7000) == 0) ERROREXIT(BADCPU);
}

void SHRINKMEM() { platform::current().resize_memory(PSP, STACK_START + STACK_PARAGRAPHS); }

void START() {
    reset_run_variables();
    platform::Platform& dos = platform::current();
    PSP = dos.psp_segment();
    print_message(TITLESTR);
    NODOS1();
    IS386();
    SHRINKMEM();
    GETPARAMS();
    NOPARAMS();
    PARSENUM();
    SETUPOUTPUT();
    platform::stage_done("dialogue");
    // The series needs nothing of the count: it begins on the workers while the count runs.
    GUESSTIME({begin_series_early, stop_series_early});
    platform::stage_done("estimate");
    DISPLAYPROMPT();
    platform::stage_done("prompt");
    const SumBuffer sum = CALCPI();
    DUMPPI(sum);
    platform::stage_done("digits");
    DISPTIME(CALCSEC(), true);
    platform::stage_done("duration");
    flush_output();
    dos.terminate(0);
    __builtin_unreachable();  // terminate does not return, even through the interface
}
