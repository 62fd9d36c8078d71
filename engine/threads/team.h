// The threads of one computation: the calling thread and the workers that the platform gives,
// taking the tasks of a list in order, one task at a time; the one way a thread waits, on the
// progress that a task publishes for the task that follows it or on a count of events; and the
// wavefront, the one way a task of sweeps runs behind the task before it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/tuning.h"

namespace team {

// The points where a test may put a delay: every access to a progress word or an event count
// but the loads of a spin comes right after one, so that the threads may meet between any two of
// them (keep it so). Before a publication, before it wakes a sleeper, on entering a wait, before
// a read, before a reader marks the word (or reads the count it sleeps on), before it sleeps and
// once it wakes.
enum class Point { publish, wake, wait, look, mark, sleep, woken };
using DelayHook = void (*)(Point);
// Tests shake the timing of the threads with a hook that sleeps a random while; the program
// sets none, and then each point costs one test of a pointer.
void set_delay_hook(DelayHook hook);
void delay_at(Point point);

// The wait, in two steps. First a spin: look() at most SPINS times (engine/tuning.h), with a
// pause between, until it is true; gives whether it was.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

template <class Look>
bool spin_until(Look&& look) {
    for (int spin = 0; spin < SPINS; ++spin) {
        if (look()) return true;
        relax();
    }
    return false;
}

// Then asleep on a word while it holds `expected`, between the delay points sleep and woken;
// it may come back without a change, and the waiter looks again. The waiter sees to it that a
// change after its last look changes the word: it marks a progress word, it read an event count
// before that look.
void sleep_on(std::atomic<uint32_t>& word, uint32_t expected);

// How far the output of a task is final: the lowest limb from which it is final, coming down
// as the task goes; 0 once all of it is. Tasks of sweeps have one reader each, the task that
// follows; a progress that many tasks wait on (the series' scale) works the same way, since
// the first sleeper's mark stands for them all and the publication wakes every one.
//
// The wait. A reader that has spun a while without seeing the value it needs marks the word
// ASLEEP, by a compare-exchange from the value it saw, and sleeps on the marked word; a
// publication exchanges the word for its new value, which clears the mark, and wakes the
// reader if the word it took was marked. Mark and publication are read-modify-writes of the
// one word, so the word's own order has one before the other: a mark first is seen by the
// publication, which wakes the sleeper; a publication first makes the compare-exchange fail,
// and the reader sees the new value. The wait itself sleeps only while the word is still the
// marked value (a publication between the mark and the sleep changes it), so no wake-up is
// lost. The orders: a publication is a release, every read of the word an acquire, so that the
// limbs a task wrote before it published are there for the task that read the value.
struct alignas(64) Progress {
    std::atomic<uint32_t> word;
};

inline constexpr uint32_t ASLEEP = uint32_t{1} << 31;
inline constexpr uint32_t NOTHING_READY = ASLEEP - 1;  // above every limb

void reset(Progress& p);
void publish(Progress& p, uint32_t ready);
// The value last published, without waiting.
uint32_t current(const Progress& p);
// Waits until the value is at most `needed` and gives it: a short spin, then asleep, so that a
// thread that the system has set aside holds up the one behind it only as long as it must.
uint32_t wait_until(Progress& p, uint32_t needed);

// A count of events, for a wait on anything else: every change that a thread may wait for is
// followed by signal(), which adds one to the count and wakes the sleepers. A waiter reads the
// count before its last look at what it waits for and sleeps only while the count is still what
// it read, so that no event is lost. All its accesses are sequentially consistent, so that a
// change made before a signal is seen by the look after the read of a count that includes it.
struct alignas(64) Events {
    std::atomic<uint32_t> count;
};

void signal(Events& events);

// Waits until done() is true. While it is not, help() may take other work (true when it took
// some, which starts the spin again); then asleep until the next event after a last look at
// both.
template <class Done, class Help>
void wait_for(Events& events, Done&& done, Help&& help) {
    delay_at(Point::wait);
    for (;;) {
        bool helped = false;
        if (spin_until([&] { return done() || (helped = help()); })) {
            if (!helped) return;
            continue;
        }
        delay_at(Point::mark);
        const uint32_t seen = events.count.load(std::memory_order_seq_cst);
        if (done()) return;
        if (help()) continue;
        sleep_on(events.count, seen);
    }
}

// A list of tasks. Each thread first calls begin with its own working memory, then run for
// every task it takes; a task waits only on earlier tasks, which are all taken by threads that
// are running, so the list is always completed, whatever the number of threads. Once every task
// is done, end is called on the calling thread with each worker's memory, and then with its own
// where end_own is set.
struct Job {
    uint32_t tasks;
    void* context;
    void (*begin)(void* context, void* memory);
    void (*run)(void* context, uint32_t task, void* memory);
    void (*end)(void* context, void* memory);
    size_t memory_bytes;  // of each worker's memory; 0 for none
    void* own_memory;     // the calling thread's
    uint32_t threads;     // the most it can use to advantage (engine/tuning.h), 1 or more
    bool end_own = false;
};

// Runs the job on as many threads as the platform gives for what the job can use, the calling
// one included, and no more than its tasks. A worker that cannot be started, or whose memory is
// refused, is not there: the others do its share.
void run(const Job& job);

// run in two steps, so that the workers go ahead while the calling thread does other work.
// start starts the workers, which take the tasks in order, and gives how many it started; the
// job then stays open until finish, in which the calling thread takes the tasks left, waits for
// the workers and calls end, or until abandon, after which no task more is taken: abandon waits
// only for the tasks under way and calls no end, so the job's results are lost. One job is open
// at a time, and no other runs meanwhile.
unsigned start(const Job& job);
void finish();
void abandon();
// Whether a job is open.
bool open();

// The wavefront. A sweep reads a number top limb first and writes its output (a quotient, a
// smaller power) a few limbs behind, so that the sweep after it may take limb q as soon as
// this one has written it. A task runs a few successive sweeps, the first reading what the
// last sweep of the task before leaves (or a number all final), each of the others what the
// sweep before it leaves; it takes them down a block of limbs at a time, so that the limbs go
// through the cache once for all of them, and after every block publishes how far its last
// sweep's output is final.
//
// What a sweep type gives (the series' and the conversion's sweeps, and any other kernel's):
//   uint32_t needs() const;    the lowest limb of its input that its next step reads, 0 once
//                              it reads no more: it may go on once its input is final from there
//   uint32_t ready() const;    the lowest limb of its output that is final, 0 once all is
//   bool finished() const;     all its steps done and its output all final
// and advance(sweep, input, stop) takes the sweep through its steps, reading no limb below
// `input`, the lowest of its input that is final, and none below `stop`; with both at 0 it
// finishes the sweep. It gives whether the sweep did anything.
struct Wavefront {
    uint32_t sweeps_per_task;  // 1 or more
    uint32_t block_limbs;      // limbs of input a task's first sweep takes between publications
};

// Whether a wavefront is one that follow runs to its end: a sweep a task at least and no more
// than the task keeps room for, and a limb a block at least (with none, no task would move).
constexpr bool admits(const Wavefront& w, uint32_t most_sweeps_per_task) {
    return w.sweeps_per_task >= 1 && w.sweeps_per_task <= most_sweeps_per_task &&
           w.block_limbs >= 1;
}

template <class Sweep, class Advance>
void follow(Sweep* sweeps, uint32_t count, Progress* before, Progress& mine, uint32_t block_limbs,
            Advance&& advance) {
    Sweep& first = sweeps[0];
    const Sweep& last = sweeps[count - 1];
    uint32_t input = before == nullptr ? 0 : current(*before);
    while (!last.finished()) {
        const uint32_t needs = first.needs();
        bool moved = advance(first, input, needs >= block_limbs ? needs + 1 - block_limbs : 0);
        for (uint32_t i = 1; i < count; ++i) moved |= advance(sweeps[i], sweeps[i - 1].ready(), 0);
        publish(mine, last.ready());
        if (before == nullptr) continue;
        // A task that could not move waits for the next limb its first sweep needs.
        input = moved ? current(*before) : wait_until(*before, first.needs());
    }
}

}  // namespace team
