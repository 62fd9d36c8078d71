/*
 * Each slot takes one thread through a cycle: start stores GIVEN, the thread runs the job and
 * stores DONE, and join sets WAITING again. Every round fills the slots from 0, so existing
 * threads are reused before a new one is created. The counters are plain, so start and join must
 * not run concurrently.
 */
#include "platform/worker_crew.h"

namespace platform {

void* WorkerCrew::serve(void* slot) {
    Slot& s = *static_cast<Slot*>(slot);
    for (;;) {
        uint32_t state;
        while ((state = s.state.load(std::memory_order_acquire)) != GIVEN) {
            if (state == ENDING) return nullptr;
            s.state.wait(state, std::memory_order_acquire);
        }
        s.job(s.context);
        s.state.store(DONE, std::memory_order_release);
        s.state.notify_one();
    }
}

bool WorkerCrew::start(WorkerJob job, void* context) {
    if (given_ == slots_.size()) return false;
    Slot& s = slots_[given_];
    s.job = job;
    s.context = context;
    // With threads_ at 3, given_ at 1 finds a thread to wake in slot 1, while given_ at 3 needs a
    // new one.
    if (given_ < threads_) {
        s.state.store(GIVEN, std::memory_order_release);
        s.state.notify_one();
    } else {
        // What the thread reads of its slot was written before it was created.
        s.state.store(GIVEN, std::memory_order_relaxed);
        if (pthread_create(&s.thread, nullptr, serve, &s) != 0) {
            // Neither counter has moved, so a later start tries this same slot again.
            s.state.store(WAITING, std::memory_order_relaxed);
            return false;
        }
        ++threads_;
    }
    ++given_;
    return true;
}

void WorkerCrew::join() {
    for (unsigned i = 0; i < given_; ++i) {
        Slot& s = slots_[i];
        uint32_t state;
        while ((state = s.state.load(std::memory_order_acquire)) != DONE) {
            s.state.wait(state, std::memory_order_acquire);
        }
        // The thread waits on DONE or WAITING alike until it is given its next job.
        s.state.store(WAITING, std::memory_order_relaxed);
    }
    given_ = 0;
}

WorkerCrew::~WorkerCrew() {
    for (unsigned i = 0; i < threads_; ++i) {
        slots_[i].state.store(ENDING, std::memory_order_release);
        slots_[i].state.notify_one();
        pthread_join(slots_[i].thread, nullptr);
    }
}

}  // namespace platform
