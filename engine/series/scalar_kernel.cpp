#include "engine/series/scalar_kernel.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "core/runvars.h"
#include "engine/limbs/arrays.h"
#include "engine/series.h"
#include "engine/series/task_plan.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"
#include "engine/working_memory.h"

// How a sweep computes the terms.
//
// The floors of the power nest: P_(k+j) = floor(P_k / x^(4j)). Write P = P_k and, for a pair
// k + j of the sweep, D_j = x^(4j) * d_j with d_j = (4(k+j)+1)(4(k+j)+3), and divide:
// P = A_j * D_j + rho_j with 0 <= rho_j < D_j. Then P / x^(4j) = A_j * d_j + rho_j / x^(4j), so
// P_(k+j) = A_j * d_j + R_j with R_j = floor(rho_j / x^(4j)) < d_j: A_j and R_j are the quotient
// and remainder of P_(k+j) by d_j. Hence P_(k+j) * m_j = A_j * m_j * d_j + R_j * m_j and
//     T_(k+j) = floor(P_(k+j) * m_j / d_j) = A_j * m_j + floor(R_j * m_j / d_j),
// the last part below m_j. A_j is made top limb first by a chain of division steps over the
// limbs of P, so every term of the sweep comes from one pass down P with no product wider
// than P, and the power chain (P by x^(4J)) leaves P_(k+J) in place. All chains of a stage
// take the same limb of P and are independent of one another.
//
// A sweep has STAGES such stages: stage 0 works on P_k, stage s on P_(k+2s), the output of the
// power chain of stage s - 1, one limb behind it. The products A_j * m_j of all stages for one
// limb position are added up (each stage's held back until the last stage comes to that
// position) and folded into the sum at that limb and the one above.
// The sum limb above stays in a register until the column below has added its high part to
// it; a carry out of it (rare) goes on up the sum in memory. The last parts floor(R_j m_j /
// d_j) are folded at the bottom once the sweep is through.
//
// How the sweeps are shared out.
//
// Sweep w + 1 of a series reads the power that sweep w leaves, top limb first, and may take
// limb q as soon as sweep w has written it: the sweeps of a series run down the power one
// behind the other, a wavefront (team.h). A task is a few successive sweeps of one series,
// run by one thread a block of limbs at a time, each sweep a limb behind the one before, so
// that the power and the sum go through the cache once for all of them; after every block the
// task publishes how far its last sweep's output is final, and the next task of the series,
// on another thread, follows it. The tasks of the three series are taken in turn, each series
// advancing by the same share of its tasks, so that the threads on one series stay few. Every
// thread folds its terms into a sum of its own, kept modulo 2^(64 limbs), and the sums are
// added at the end: the result is the exact sum whatever the threads and the order.

namespace fast {

namespace {

// The power chains run on the processor's divider, beside the multiplier that the reciprocal
// method of the term chains keeps busy, where there is a divider of two limbs by one.
constexpr bool POWER_CHAIN_ON_DIVIDER = WIDE_DIVIDER;
constexpr bool TERM_CHAINS_ON_DIVIDER = false;

// A chain of division steps by one divisor down the limbs of a value.
template <bool HARDWARE>
struct Chain {
    Reciprocal divisor;
    uint64_t r = 0;  // the remainder, in the form that the way of dividing keeps it
    uint64_t step(uint64_t limb) { return division_step<HARDWARE>(r, limb, divisor); }
    uint64_t remainder() const { return chain_remainder<HARDWARE>(r, divisor); }
};

// The pairs of a stage, from one power.
struct Stage {
    Stage() = default;
    explicit Stage(const StageDivisors& s) : power{s.power} {
        for (int j = 0; j < PAIRS_PER_STAGE; ++j) {
            term[j].divisor = s.term[j];
            x4j[j] = s.x4j[j];
            d[j] = s.d[j];
            m[j] = s.m[j];
        }
    }

    // Takes the next limb of the stage's power: adds the quotient limbs A_j times m_j to the
    // column and gives the next limb of the power that follows the stage.
    uint64_t step(uint64_t limb, u128& column) {
        for (int j = 0; j < PAIRS_PER_STAGE; ++j) column += u128{term[j].step(limb)} * m[j];
        return power.step(limb);
    }

    // Once the whole power is through: the sum of the parts floor(R_j m_j / d_j).
    u128 last_terms() const {
        u128 last = 0;
        for (int j = 0; j < PAIRS_PER_STAGE; ++j) {
            const u128 rm = u128{term[j].remainder() / x4j[j]} * m[j];
            uint64_t high = static_cast<uint64_t>(rm >> 64);
            last += hardware_step(high, static_cast<uint64_t>(rm), d[j]);
        }
        return last;
    }

    Chain<POWER_CHAIN_ON_DIVIDER> power;
    Chain<TERM_CHAINS_ON_DIVIDER> term[PAIRS_PER_STAGE];
    uint64_t x4j[PAIRS_PER_STAGE];
    uint64_t d[PAIRS_PER_STAGE];
    uint32_t m[PAIRS_PER_STAGE];
};

// The carry of a fold, taken into the limbs from p up until one absorbs it; past the top it
// is dropped, as the sum is kept modulo 2^(64 top).
[[gnu::noinline, gnu::cold]] void carry_up(uint64_t* sum, size_t p, size_t top) {
    for (; p < top; ++p) {
        if (++sum[p] != 0) return;
    }
}

[[gnu::noinline, gnu::cold]] void borrow_up(uint64_t* sum, size_t p, size_t top) {
    for (; p < top; ++p) {
        if (sum[p]-- != 0) return;
    }
}

// sum += c * 2^(64p) (or -=), c below 2^127: the low limb of c at p, the high one at p + 1.
template <bool SUBTRACT>
void fold(uint64_t* sum, size_t p, u128 c, size_t top) {
    const auto lo = static_cast<uint64_t>(c);
    const auto hi = static_cast<uint64_t>(c >> 64);
    if constexpr (!SUBTRACT) {
        const uint64_t x = sum[p] + lo;
        const uint64_t up = hi + (x < lo);
        sum[p] = x;
        const uint64_t y = sum[p + 1] + up;
        sum[p + 1] = y;
        if (y < up) carry_up(sum, p + 2, top);
    } else {
        const uint64_t x = sum[p];
        const uint64_t up = hi + (x < lo);
        sum[p] = x - lo;
        const uint64_t y = sum[p + 1];
        sum[p + 1] = y - up;
        if (y < up) borrow_up(sum, p + 2, top);
    }
}

// Columns folded into the sum from the top down. Before column q, pending holds the new value
// of sum limb q + 1, which only the high part of column q can still change.
template <bool SUBTRACT>
struct Folder {
    uint64_t* sum;
    size_t top;
    uint64_t pending;

    void column(size_t q, u128 c) {
        const auto lo = static_cast<uint64_t>(c);
        const auto hi = static_cast<uint64_t>(c >> 64);
        const uint64_t x = sum[q];
        if constexpr (!SUBTRACT) {
            const uint64_t y = x + lo;
            const uint64_t up = hi + (y < lo);
            const uint64_t z = pending + up;
            sum[q + 1] = z;
            if (z < up) [[unlikely]]
                carry_up(sum, q + 2, top);
            pending = y;
        } else {
            const uint64_t up = hi + (x < lo);
            sum[q + 1] = pending - up;
            if (pending < up) [[unlikely]]
                borrow_up(sum, q + 2, top);
            pending = x - lo;
        }
    }
};

// A sweep under way. At step q stage 0 takes limb q of the power and stage s limb q + s of the
// power that stage s - 1 leaves; column q + STAGES - 1 is then complete and folded, and the last
// stage writes its power limb there. next is the step to come plus one: n before the first step
// and 0 after the last; the sweep is finished once the stages above have taken their last
// limbs too and the last terms are folded.
struct Sweep {
    Sweep(const SweepDivisors& divisors, size_t n) : next(n) {
        for (int i = 0; i < STAGES; ++i) stage[i] = Stage(divisors.stage[i]);
    }

    // The wavefront's view (team.h): the limb of the power it reads next, how far the power
    // it leaves is final, and whether it is through.
    uint32_t needs() const { return next > 0 ? static_cast<uint32_t>(next - 1) : 0; }
    uint32_t ready() const { return done ? 0 : static_cast<uint32_t>(next + STAGES - 1); }
    bool finished() const { return done; }

    // Step q, where stage 0 takes `limb` (0 below the power) and the stages from `lowest` up
    // take theirs; folds column q + STAGES - 1 and gives the limb of the power left there.
    template <bool SUBTRACT>
    uint64_t step(uint64_t limb, int lowest, Folder<SUBTRACT>& folder, ptrdiff_t q) {
        u128 column = held[STAGES - 2];
        const uint64_t left = stage[STAGES - 1].step(in[STAGES - 1], column);
        folder.column(static_cast<size_t>(q + STAGES - 1), column);
        for (int i = STAGES - 2; i >= 1; --i) {
            held[i] = held[i - 1];
            if (i >= lowest) in[i + 1] = stage[i].step(in[i], held[i]);
        }
        held[0] = 0;
        if (lowest == 0) in[1] = stage[0].step(limb, held[0]);
        return left;
    }

    Stage stage[STAGES];
    uint64_t in[STAGES] = {};    // in[s]: the limb of its power that stage s takes next, s >= 1
    u128 held[STAGES - 1] = {};  // held[i]: column q + 1 + i before step q, without the stages
                                 // that have not yet come to it
    size_t next;
    bool done = false;
};

// Takes the sweep down its power to limb `stop`, no lower than `input`, the lowest limb that is
// final in the power it reads, and finishes it once it is at the bottom of a power all final.
// Gives whether it did anything.
template <bool SUBTRACT>
bool advance(Sweep& live, uint64_t* sum, size_t top, uint64_t* power, size_t input, size_t stop) {
    if (live.done) return false;
    Sweep s = live;  // in registers while it runs, apart from the arrays
    Folder<SUBTRACT> folder{sum, top, sum[s.next + STAGES - 1]};
    stop = std::max(stop, input);
    const bool steps = s.next > stop;
    for (size_t q = s.next; q-- > stop;) {
        power[q + STAGES - 1] = s.step<SUBTRACT>(power[q], 0, folder, static_cast<ptrdiff_t>(q));
    }
    if (steps) s.next = stop;
    const bool finishing = s.next == 0 && input == 0;
    if (finishing) {
        // Below the power the stages above still take their last limbs, one fewer each step.
        for (int q = -1; q > -STAGES; --q) {
            power[q + STAGES - 1] = s.step<SUBTRACT>(0, -q, folder, q);
        }
        sum[0] = folder.pending;
        u128 last = 0;
        for (const Stage& st : s.stage) last += st.last_terms();
        fold<SUBTRACT>(sum, 0, last, top);
        s.done = true;
    } else {
        sum[s.next + STAGES - 1] = folder.pending;
    }
    live = s;
    return steps || finishing;
}

template <size_t J>
StageDivisors stage_divisors(uint32_t k, uint32_t x) {
    StageDivisors s;
    const uint64_t x4 = uint64_t{x} * x * x * x;
    uint64_t x4j = 1;
    for (size_t j = 0; j < J; ++j) {
        const uint64_t a = 4 * uint64_t{k + j} + 1;
        const uint64_t b = a + 2;
        const uint64_t m = b * x * x - a;
        assert(m <= 0xFFFFFFFFu && a * b <= ~uint64_t{0} / x4j);
        s.term[j] = make_reciprocal(x4j * a * b);
        s.x4j[j] = x4j;
        s.d[j] = a * b;
        s.m[j] = static_cast<uint32_t>(m);
        assert(x4j <= ~uint64_t{0} / x4);
        x4j *= x4;
    }
    s.power = make_reciprocal(x4j);
    return s;
}

// s = s * m^J over n limbs, the J multiplications in one pass: each has its own carry, and a
// limb goes through all of them before the next one comes. Gives the new length.
template <int J>
size_t multiply_repeatedly(uint64_t* s, size_t n, uint64_t m) {
    uint64_t carry[J] = {};
    const auto through_all = [&](uint64_t u) {
        for (int j = 0; j < J; ++j) {
            const u128 p = u128{u} * m + carry[j];
            u = static_cast<uint64_t>(p);
            carry[j] = static_cast<uint64_t>(p >> 64);
        }
        return u;
    };
    for (size_t p = 0; p < n; ++p) s[p] = through_all(s[p]);
    // Each limb above takes the carries one multiplication further.
    for (size_t p = n; p < n + J; ++p) s[p] = through_all(0);
    return trimmed(s, n + J);
}

static_assert(sizeof WorkingMemory::progress / sizeof(team::Progress) >= most_sweeps(SWEEP_PAIRS),
              "a progress for every sweep of the largest count");

struct SeriesJob {
    SeriesTask tasks[MAX_TASKS];
    size_t limbs;
    size_t top;  // limbs of every sum
    team::Wavefront wavefront;
};

SeriesJob series_job;

// P_0 = floor(S c / x^3): the scale times c x, which may need a limb more than the scale, then
// divided by x^4.
void set_up(uint64_t* power, const Series& s, size_t limbs) {
    std::memcpy(power, working_memory.scale, (limbs + LIMB_PAD) * sizeof(uint64_t));
    const size_t n = multiply_repeatedly<1>(power, trimmed(power, limbs), uint64_t{s.c} * s.x);
    divide_1(power, power, n, uint64_t{s.x} * s.x * s.x * s.x);
}

template <bool SUBTRACT>
void run_sweeps(uint32_t index, uint64_t* sum) {
    const SeriesTask& t = series_job.tasks[index];
    const Series& series = THE_SERIES[t.series];
    const size_t top = series_job.top;
    uint64_t* power = working_memory.power[t.series];
    if (t.first == 0) set_up(power, series, series_job.limbs);
    const FallingBits sizes = power_bits(series, SWEEP_PAIRS);
    alignas(64) unsigned char room[MAX_SWEEPS_PER_TASK * sizeof(Sweep)];
    auto* sweeps = reinterpret_cast<Sweep*>(room);
    for (uint32_t i = 0; i < t.count; ++i) {
        const uint32_t w = t.first + i;
        new (&sweeps[i]) Sweep(sweep_divisors(SWEEP_PAIRS * w, series.x),
                               sizes.words_at(w, 64, series_job.limbs));
    }
    team::Progress* before = t.before < 0 ? nullptr : &working_memory.progress[t.before];
    team::follow(sweeps, t.count, before, working_memory.progress[index],
                 series_job.wavefront.block_limbs, [&](Sweep& s, uint32_t input, uint32_t stop) {
                     return advance<SUBTRACT>(s, sum, top, power, input, stop);
                 });
}

void clear_sum(void*, void* memory) { std::memset(memory, 0, series_job.top * sizeof(uint64_t)); }

void run_task(void*, uint32_t index, void* memory) {
    auto* sum = static_cast<uint64_t*>(memory);
    if (THE_SERIES[series_job.tasks[index].series].subtract) {
        run_sweeps<true>(index, sum);
    } else {
        run_sweeps<false>(index, sum);
    }
}

// A worker's sum into the calling thread's, modulo 2^(64 top).
void add_sum(void*, void* memory) {
    const auto* part = static_cast<const uint64_t*>(memory);
    add_n(working_memory.sum, working_memory.sum, part, series_job.top);  // the carry out dropped
}

}  // namespace

team::Job scalar_series(size_t limbs, team::Wavefront wavefront) {
    assert(team::admits(wavefront, MAX_SWEEPS_PER_TASK));
    assert(wavefront.block_limbs >= 1);
    uint32_t sweeps[SERIES];
    for (int s = 0; s < SERIES; ++s) {
        sweeps[s] = power_bits(THE_SERIES[s], SWEEP_PAIRS).steps();
        assert(sweeps[s] <= most_sweeps(THE_SERIES[s], SWEEP_PAIRS));
    }
    series_job.limbs = limbs;
    series_job.top = limbs + LIMB_PAD;
    series_job.wavefront = wavefront;
    const uint32_t tasks = plan_series_tasks(sweeps, wavefront.sweeps_per_task, series_job.tasks);
    for (uint32_t i = 0; i < tasks; ++i) team::reset(working_memory.progress[i]);
    return {tasks,
            nullptr,
            clear_sum,
            run_task,
            add_sum,
            series_job.top * sizeof(uint64_t),
            working_memory.sum,
            threads_for(DIGITS, SERIES_DECIMALS_PER_THREAD)};
}

SweepDivisors sweep_divisors(uint32_t k, uint32_t x) {
    SweepDivisors divisors;
    for (int i = 0; i < STAGES; ++i) {
        divisors.stage[i] = stage_divisors<PAIRS_PER_STAGE>(k + i * PAIRS_PER_STAGE, x);
    }
    return divisors;
}

void sweep_pairs(uint64_t* sum, size_t sum_limbs, uint64_t* power, size_t n,
                 const SweepDivisors& divisors, bool subtract) {
    assert(n >= 1 && n + STAGES <= sum_limbs);
    Sweep s(divisors, n);
    if (subtract) {
        advance<true>(s, sum, sum_limbs, power, 0, 0);
    } else {
        advance<false>(s, sum, sum_limbs, power, 0, 0);
    }
}

}  // namespace fast
