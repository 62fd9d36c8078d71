// Arbitrary command tails through the command-line stages, over the simulated platform: the run
// either goes on with a valid digit count, or ends with one of its fatal messages and code 255.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/binasc.h"
#include "core/runvars.h"
#include "shell/cmdline.h"
#include "shell/params.h"
#include "support/simulated_platform.h"

namespace {

std::string console_text(const auto& message) {
    return std::string(message.begin(), message.end() - 1) + "\r\n";
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sim::SimulatedPlatform dos(64);
    dos.set_command_tail(std::vector<uint8_t>(data, data + std::min<size_t>(size, 128)));
    platform::install(dos);
    reset_run_variables();
    try {
        GETPARAMS();
        check(GETNUMPARAMS() <= 63);
        NOPARAMS();
        PARSENUM();
        check(DIGITS >= 8 && DIGITS <= 157822);
        SETUPOUTPUT();
        check(dos.created.size() == (GETNUMPARAMS() >= 2 ? 1u : 0u));
        DISPLAYPROMPT();
    } catch (const sim::RunEnded& ended) {
        check(ended.exit_code == 255);
        const bool usage = dos.console.ends_with(console_text(FORMATMSG));
        const bool bad_count = dos.console.ends_with(console_text(BADPARAMS));
        const bool no_file = dos.console.ends_with(console_text(ERRCREATE));
        check(usage || bad_count || no_file);
        // A refused count never touches a file.
        if (usage || bad_count) check(dos.created.empty());
    }
    return 0;
}
