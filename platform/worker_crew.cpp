/*
 * Passes jobs to threads through one slot each, whose state goes from WAITING to GIVEN in start,
 * to DONE in the thread and back to WAITING in join. The two counts are plain variables, so start
 * and join belong to a single controlling thread.
 */
#include "platform/worker_crew.h"

#include "platform/word_wait.h"

namespace platform {

void* WorkerCrew::serve(void* slot) {
    Slot& s = *static_cast<Slot*>(slot);
    for (;;) {
        uint32_t state;
        while ((state = s.state.load(std::memory_order_acquire)) != GIVEN) {
            if (state == ENDING) return nullptr;
            // Sleeps on the value just read: if the state has changed since, the wait returns at
            // once and no wake is lost.
            wait_while(s.state, state);
        }
        s.job(s.context);
        s.state.store(DONE, std::memory_order_release);
        wake_one(s.state);
    }
}

bool WorkerCrew::start(WorkerJob job, void* context) {
    if (given_ == slots_.size()) return false;
    Slot& s = slots_[given_];
    s.job = job;
    s.context = context;
    // After a join, slots fill again from 0, so existing threads are reused before one is created.
    if (given_ < threads_) {
        s.state.store(GIVEN, std::memory_order_release);
        wake_one(s.state);
    } else {
        // What the thread reads of its slot was written before it was created.
        s.state.store(GIVEN, std::memory_order_relaxed);
        if (pthread_create(&s.thread, nullptr, serve, &s) != 0) {
            // Neither count has moved, so a later start tries this same slot again.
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
            wait_while(s.state, state);
        }
        // The thread waits on DONE or WAITING alike until it is given its next job.
        s.state.store(WAITING, std::memory_order_relaxed);
    }
    given_ = 0;
}

WorkerCrew::~WorkerCrew() {
    for (unsigned i = 0; i < threads_; ++i) {
        slots_[i].state.store(ENDING, std::memory_order_release);
        wake_one(slots_[i].state);
        pthread_join(slots_[i].thread, nullptr);
    }
}

}  // namespace platform
