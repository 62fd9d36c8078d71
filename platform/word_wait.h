// Sleeping on a 32-bit word until another thread changes it, through the system's futex, as
// std::atomic's wait and notify do: the library's forms of those need the C++ run-time library on
// some releases, and the program needs nothing of it.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t),
              "the system sleeps on the word itself");

// Sleeps while word holds `expected`. It may come back without a change (a signal, or for no
// reason at all): the caller looks at the word again.
void wait_while(const std::atomic<uint32_t>& word, uint32_t expected);
// Wakes one thread asleep on word, or every one.
void wake_one(std::atomic<uint32_t>& word);
void wake_all(std::atomic<uint32_t>& word);

}  // namespace platform
