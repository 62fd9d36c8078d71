// A scripted tick counter: the readings the program makes, phase by phase, in the order it makes
// them. A speed measurement is the wait for the counter to change and then one reading a pass;
// a timed computation reads the counter twice, around its series, or once, at its end, when its
// series was begun beside the speed count before it, from that count's first reading. At the
// first reading of each computation the script notes what that computation was given, so that a
// test can check the size of every trial the program ran, and whether it ran alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/runvars.h"
#include "support/simulated_platform.h"

namespace sim {

class TickScript {
public:
    // What a computation was given, seen at its first reading.
    struct Computation {
        uint32_t digits;
        uint16_t googollen;
        uint32_t allocated_blocks;  // the program's block, trial sums still held, four buffers
        size_t workers_out;         // started and not yet joined: a series under way before it
    };

    // The counter's value at the start of the next phase.
    TickScript& at(uint32_t value) {
        now_ = value;
        return *this;
    }

    // A speed measurement that completes `passes` passes (at least 1): the counter reads its
    // value `wait` more times, steps by one, and steps again at the reading of the last pass.
    // A program that stops counting after `stop` passes, before the tick is over, reads the
    // counter once a pass up to there and no more.
    TickScript& speed(uint32_t passes, uint32_t wait = 0, uint32_t stop = UINT32_MAX) {
        add({Kind::speed, now_, passes, wait, wait + 2 + std::min(passes, stop)});
        speed_start_ = now_;
        now_ += 2;
        return *this;
    }

    // A speed measurement whose first change is to `value` rather than a step of one (as at
    // the daily reset to 0). The counter then holds `value` for four readings and steps by one:
    // a loop that stops on the first reading other than the start plus one reads it 3 times.
    TickScript& jump(uint32_t value) {
        add({Kind::jump, now_, value, 0, 6});
        now_ = value + 1;
        return *this;
    }

    // A timed computation whose series takes `elapsed` ticks.
    TickScript& computation(uint32_t elapsed) {
        add({Kind::computation, now_, elapsed, 0, 2});
        now_ += elapsed;
        return *this;
    }

    // A timed computation whose series was begun beside the last speed measurement, at its first
    // reading, and takes `elapsed` ticks from there: one reading, at its end.
    TickScript& computation_begun_early(uint32_t elapsed) {
        add({Kind::begun_early, speed_start_, elapsed, 0, 1});
        now_ = speed_start_ + elapsed;
        return *this;
    }

    // Makes this script the platform's tick counter. The script must outlive the run.
    void attach(SimulatedPlatform& p) {
        platform_ = &p;
        p.ticks = [this] { return reading(platform_->tick_readings); };
    }

    // Every reading the script holds.
    uint32_t length() const { return total_; }
    const std::vector<Computation>& computations() const { return computations_; }

private:
    enum class Kind { speed, jump, computation, begun_early };
    struct Phase {
        Kind kind;
        uint32_t start;
        uint32_t a;  // passes, the value jumped to, or the elapsed ticks
        uint32_t b;  // readings of the wait
        uint32_t length;
    };

    void add(const Phase& phase) {
        phases_.push_back(phase);
        total_ += phase.length;
    }

    uint32_t reading(uint32_t index) {
        for (const Phase& ph : phases_) {
            if (index >= ph.length) {
                index -= ph.length;
                continue;
            }
            switch (ph.kind) {
                case Kind::speed:
                    if (index <= ph.b) return ph.start;
                    if (index < ph.b + 1 + ph.a) return ph.start + 1;
                    return ph.start + 2;
                case Kind::jump:
                    if (index == 0) return ph.start;
                    return index < 5 ? ph.a : ph.a + 1;
                case Kind::computation:
                    if (index == 0) {
                        note_computation();
                        return ph.start;
                    }
                    return ph.start + ph.a;
                case Kind::begun_early:
                    note_computation();
                    return ph.start + ph.a;
            }
        }
        throw std::logic_error("the tick counter was read more often than scripted");
    }

    void note_computation() {
        computations_.push_back(
            {DIGITS, GOOGOLLEN, platform_->pool().allocated_blocks(), platform_->workers_out()});
    }

    std::vector<Phase> phases_;
    uint32_t now_ = 1000;
    uint32_t speed_start_ = 0;  // the first reading of the last speed measurement
    uint32_t total_ = 0;
    SimulatedPlatform* platform_ = nullptr;
    std::vector<Computation> computations_;
};

}  // namespace sim
