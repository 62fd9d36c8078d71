#include "platform/word_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace platform {

namespace {

// The futex call, without a timeout: the same on every architecture, whatever its time_t.
#if defined(SYS_futex)
constexpr long FUTEX_CALL = SYS_futex;
#else
constexpr long FUTEX_CALL = SYS_futex_time64;
#endif

long futex(const std::atomic<uint32_t>& word, int operation, uint32_t value) {
    return ::syscall(FUTEX_CALL, &word, operation | FUTEX_PRIVATE_FLAG, value, nullptr, nullptr, 0);
}

}  // namespace

void wait_while(const std::atomic<uint32_t>& word, uint32_t expected) {
    futex(word, FUTEX_WAIT, expected);
}

void wake_one(std::atomic<uint32_t>& word) { futex(word, FUTEX_WAKE, 1); }

void wake_all(std::atomic<uint32_t>& word) { futex(word, FUTEX_WAKE, INT_MAX); }

}  // namespace platform
