// The PC's timer, emulated: a count that a thread of the platform raises 91 times every five
// seconds, as the timer interrupt raised the BIOS's count, and that a read takes with one load.
//
// Its phase is the program's: the first read starts the timer and is its first tick (it gives
// 0, and every read after it 1), every later tick a whole tick after the one before. A PC's
// counter had whatever phase the machine's start gave it, so any phase is a faithful one; this
// one spares the program the wait for an edge that could come a whole tick after its first
// read. The thread computes each count from the monotonic clock, so a wake that comes late
// delays the count's step and never changes its value: every span read in ticks is within one
// tick of the real span. It sends no signal, so no write of the program is ever cut short by
// it; it ends with the timer, and with the process at its exit.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace platform {

class TickTimer {
public:
    // Without a thread of its own (tests ask for that), the timer counts as it does when the
    // system refuses the thread.
    explicit TickTimer(bool own_thread = true) : own_thread_(own_thread) {}
    TickTimer(const TickTimer&) = delete;
    TickTimer& operator=(const TickTimer&) = delete;
    // Stops the thread and waits for it.
    ~TickTimer();

    // The count: 0 at the first read, then 1 from the first tick on, which the first read
    // begins. Only one thread reads.
    uint32_t read() {
        if (mode_ != Mode::ticking) [[unlikely]]
            return read_untimed();
        return count_.load(std::memory_order_relaxed);
    }

private:
    // Without a thread of its own (the system refused one) the timer counts from the clock at
    // every read, at the cost of a clock reading, in the same phase.
    enum class Mode : uint8_t { unstarted, ticking, from_clock };

    uint32_t read_untimed();
    static void* tick(void* timer);

    bool own_thread_;
    Mode mode_ = Mode::unstarted;
    std::atomic<uint32_t> count_{0};
    uint64_t first_read_ns_ = 0;
    pthread_t thread_{};
    // The thread sleeps on this until the next tick or until it is stopped.
    pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t wake_{};
    // The stop. It is set before the lock is taken, and the thread reads it under the lock
    // before every wait, so no stop is missed; and a thread whose waits return at once, and
    // that therefore holds the lock nearly all the time (under libfaketime, which faketime
    // and reprotest preload, in a loaded run), still sees it and ends.
    std::atomic<bool> stopping_{false};
};

// The monotonic clock in nanoseconds.
uint64_t monotonic_ns();

}  // namespace platform
