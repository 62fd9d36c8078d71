/*
 * Turns two environment strings into a RunOptions and gathers a complaint line for each value it
 * rejects. read_run_options takes the kernel first, then the thread count, and a rejected or unset
 * value leaves its option at the default. The complaint text is appended piece by piece to the
 * fixed buffer in Complaints; printing it is left to the caller.
 */
#include "core/run_options.h"

#include <algorithm>
#include <cassert>
#include <cstring>

RunOptions run_options;

unsigned thread_count_from(const char* text) {
    unsigned n = 0;
    const char* p = text;
    // The bound on n ends the loop at the first digit that carries it past MAX_THREADS, so a long
    // run of digits cannot overflow n, and the return then gives 0. Leading zeros are accepted:
    // "01" gives 1.
    for (; *p >= '0' && *p <= '9' && n <= platform::MAX_THREADS; ++p)
        n = n * 10 + unsigned(*p - '0');
    return *p == '\0' && n >= 1 && n <= platform::MAX_THREADS ? n : 0;
}

namespace {

bool set(const char* value) { return value != nullptr && *value != '\0'; }

// A complaint is its opening, what the variable takes, and its close.
void open_complaint(Complaints& complaints, const char* name, const char* value) {
    const std::string_view whole = value;
    const std::string_view named(value, std::min(whole.size(), Complaints::MOST_NAMED));
    complaints.add("ruva: ");
    complaints.add(name);
    complaints.add("=\"");
    complaints.add(named);
    if (named.size() < whole.size()) complaints.add("...");
    complaints.add("\" is not understood (");
}

void close_complaint(Complaints& complaints, const char* instead) {
    complaints.add("): ");
    complaints.add(instead);
    complaints.add("\n");
}

}  // namespace

void Complaints::add(std::string_view text) {
    assert(text.size() <= sizeof bytes_ - size_);
    // Where the assert is compiled out, text that does not fit is cut at the end of the buffer.
    const size_t n = std::min(text.size(), sizeof bytes_ - size_);
    std::memcpy(bytes_ + size_, text.data(), n);
    size_ += n;
}

void Complaints::add_number(unsigned n) {
    char digits[10];
    // Digits come out lowest first: 64 is stored as 4, 6 and added from the back. The do loop
    // gives 0 its one digit.
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) add({&digits[--count], 1});
}

RunOptions read_run_options(const char* ruva_kernel, const char* ruva_threads,
                            Complaints& complaints) {
    RunOptions options;
    if (set(ruva_kernel)) {
        const KernelName* found = nullptr;
        for (const KernelName& k : KERNEL_NAMES) {
            if (std::strcmp(ruva_kernel, k.name) == 0) found = &k;
        }
        if (found != nullptr) {
            options.kernel = found->kernel;
        } else {
            open_complaint(complaints, "RUVA_KERNEL", ruva_kernel);
            for (const KernelName& k : KERNEL_NAMES) {
                if (&k != KERNEL_NAMES) complaints.add(" or ");
                complaints.add(k.name);
            }
            close_complaint(complaints, "the program chooses the kernel");
        }
    }
    if (set(ruva_threads)) {
        options.threads = thread_count_from(ruva_threads);
        // 0 is both the mark of a rejected text and the default, so nothing has to be restored.
        if (options.threads == 0) {
            open_complaint(complaints, "RUVA_THREADS", ruva_threads);
            complaints.add("1 to ");
            complaints.add_number(platform::MAX_THREADS);
            close_complaint(complaints, "as many threads as the processors allow");
        }
    }
    return options;
}
