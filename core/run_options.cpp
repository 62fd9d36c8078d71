#include "core/run_options.h"

#include <cstring>

RunOptions run_options;

unsigned thread_count_from(const char* text) {
    unsigned n = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9' && n <= platform::MAX_THREADS; ++p)
        n = n * 10 + unsigned(*p - '0');
    return *p == '\0' && n >= 1 && n <= platform::MAX_THREADS ? n : 0;
}

namespace {

bool set(const char* value) { return value != nullptr && *value != '\0'; }

void complain(std::string& complaints, const char* name, const char* value,
              const std::string& takes, const char* instead) {
    complaints += std::string("ruva: ") + name + "=\"" + value + "\" is not understood (" + takes +
                  "): " + instead + "\n";
}

}  // namespace

RunOptions read_run_options(const char* ruva_kernel, const char* ruva_threads,
                            std::string& complaints) {
    RunOptions options;
    if (set(ruva_kernel)) {
        const KernelName* found = nullptr;
        std::string names;
        for (const KernelName& k : KERNEL_NAMES) {
            if (std::strcmp(ruva_kernel, k.name) == 0) found = &k;
            names += (names.empty() ? "" : " or ") + std::string(k.name);
        }
        if (found != nullptr) {
            options.kernel = found->kernel;
        } else {
            complain(complaints, "RUVA_KERNEL", ruva_kernel, names,
                     "the program chooses the kernel");
        }
    }
    if (set(ruva_threads)) {
        options.threads = thread_count_from(ruva_threads);
        if (options.threads == 0) {
            complain(complaints, "RUVA_THREADS", ruva_threads,
                     "1 to " + std::to_string(platform::MAX_THREADS),
                     "as many threads as the processors allow");
        }
    }
    return options;
}
