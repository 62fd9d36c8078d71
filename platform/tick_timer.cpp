#include "platform/tick_timer.h"

#include <ctime>

#include "platform/ticks.h"

namespace platform {

namespace {

timespec at(uint64_t ns) {
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

uint64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint32_t TickTimer::read_untimed() {
    if (mode_ == Mode::from_clock) {
        return static_cast<uint32_t>(1 + ticks_in(monotonic_ns() - first_read_ns_));
    }
    first_read_ns_ = monotonic_ns();
    mode_ = Mode::from_clock;
    if (!own_thread_) return 0;
    pthread_condattr_t clock;
    if (pthread_condattr_init(&clock) == 0) {
        if (pthread_condattr_setclock(&clock, CLOCK_MONOTONIC) == 0 &&
            pthread_cond_init(&wake_, &clock) == 0) {
            // The first tick is this read's own: every read after it gives 1 until the thread
            // raises the count a whole tick later, so nobody waits for the thread to start
            // (a scheduler's time slice, on a busy machine). The thread only has to run before
            // the next tick, and it counts from the clock in this read's phase, so a late start
            // delays a step of the count but never changes its value.
            count_.store(1, std::memory_order_relaxed);
            if (pthread_create(&thread_, nullptr, tick, this) == 0) {
                mode_ = Mode::ticking;
            } else {
                pthread_cond_destroy(&wake_);
            }
        }
        pthread_condattr_destroy(&clock);
    }
    return 0;
}

// Tick 0 begins at the first read; the count stays one ahead of the ticks begun since.
void* TickTimer::tick(void* timer) {
    TickTimer& t = *static_cast<TickTimer*>(timer);
    const uint64_t phase = t.first_read_ns_;
    pthread_mutex_lock(&t.lock_);
    uint64_t ticks = ticks_in(monotonic_ns() - phase);
    while (!t.stopping_.load(std::memory_order_relaxed)) {
        t.count_.store(static_cast<uint32_t>(1 + ticks), std::memory_order_relaxed);
        const timespec edge = at(phase + span_of(ticks + 1));
        // Woken early (by a stop, or for no reason), the count simply stays.
        pthread_cond_timedwait(&t.wake_, &t.lock_, &edge);
        ticks = ticks_in(monotonic_ns() - phase);
    }
    pthread_mutex_unlock(&t.lock_);
    return nullptr;
}

TickTimer::~TickTimer() {
    if (mode_ != Mode::ticking) return;
    stopping_.store(true, std::memory_order_relaxed);
    pthread_mutex_lock(&lock_);
    pthread_cond_signal(&wake_);
    pthread_mutex_unlock(&lock_);
    pthread_join(thread_, nullptr);
    pthread_cond_destroy(&wake_);
}

}  // namespace platform
