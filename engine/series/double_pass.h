// A double-precision pass of the series over vectors of doubles, written once for every width.
// A width's translation unit includes this inside the region that its target pragma covers,
// with its vector operations V (below), so that all of it is built for the width's
// instructions; it includes every header that this one includes before that region, so that
// none of them is built for those instructions. Everything here has internal linkage, so the
// widths' copies never meet.
//
// What a width's V gives:
//   LANES, D                       doubles of a vector, the vector type
//   set1, load, store, add, sub,   the operations of that name, each rounded once
//   mul, div
//   fma(a, b, c), fms(a, b, c)     a b + c, a b - c, fused: rounded once
//   fnma(a, b, c)                  c - a b, fused
//   to_floor(q, rest, d, lane)     in lane `lane` alone (none where it is not one of the
//                                  vector's), where rest < 0: rest + d and q - 1
//   shift_in(below, v)             the last lane of below, then lanes 0 to LANES - 2 of v
//   hold(now, kept, lanes)         kept in lanes 0 to lanes - 1, now in the others
//   store_last(p, v)               *p = the last lane of v
//   COLUMN_START                   what a low column starts from (0, or a bias the width's
//                                  conversion takes off), COLUMN_RANGE how far in size the low
//                                  parts of a column may add up from it and stay exact
//   add_columns<SUBTRACT>(s, low, high, bias)
//                                  LANES columns of digits s[0] to s[LANES - 1]: low[i] (less
//                                  COLUMN_START) into s[i] and high[i] / 2^48 - bias into
//                                  s[i + 1], added or taken away
//
// How the vector units compute the terms.
//
// A pass takes PAIRS = LANES * VECTORS pairs k + g (g < PAIRS) of a series down the power P_k,
// held in 48-bit digits. Global lane g (lane g / VECTORS of vector g % VECTORS) holds pair k + g
// and two chains of steps (double_digits.h), each with its own divisor:
//   - the power chain divides P_(k+g) by x^4 and so makes P_(k+g+1), digit by digit, top first;
//     each digit goes to global lane g + 1 at the next step, and the last lane's digits,
//     P_(k+PAIRS), are written back over the power as they come;
//   - the term chain divides P_(k+g) by d = (4(k+g)+1)(4(k+g)+3): quotient A, remainder R, and
//     T_(k+g) = floor(P_(k+g) m / d) = A m + floor(R m / d), the last part below m < 2^32.
// Lane g takes digit i of its power at step i + g (counting i from the top), so all lanes move
// down the power together, each one digit behind the lane before: a wavefront. With global lanes
// laid across the vectors that way, a shift by one global lane moves a vector's lanes into the
// next vector unchanged, and only the last vector's lanes move one lane up, into the first.
//
// The product of a quotient digit and m splits into a high part, a multiple of 2^48, and a low
// part of at most 2^47 in size (split_product). The low parts of all lanes for one digit
// position are added up in a column that moves one global lane up at every step, along with
// the lane that is at that position, and the high parts in a column beside it. Out of the last
// lane comes every step the column of one position, complete for all the pass's pairs; LANES of
// them at a time are added into the thread's sum, the high column one digit up. The high parts
// come with ROUNDER m (split_product): every column gathers them from every lane once (the
// columns that are at lane g when the pass starts have them from lanes 0 to g - 1 already), and
// their sum is taken off as the column goes into the sum. At the top the lanes take digits above
// the power, zeros, with remainder 0: they give quotients 0 and add nothing but that. At the
// bottom, once lane g has taken digit 0, it holds its term remainder for the last part while the
// lanes above it finish, and those parts are folded at digit 0 when the pass ends.
//
// The steps are double_step's: the quotients are nearest integers, not floors, so a remainder
// may be negative and a digit of a power a little outside [0, B); the numbers are exact all the
// same. The term chain needs no floor on the way: with P_(k+g) = A' d + R', |R'| < d, its term
// is A' m + floor(R' m / d) all the same. The power chain needs one at digit 0, where it makes
// the floor P_(k+g+1) itself, and that digit's step alone is taken to the floor. Its digits
// reach one digit higher than those of the power in [0, B) at most: once the digits above
// position p of the power chain's input stand for less than d / B, the quotient's digits from p
// up stand for less than 2/B + 2^49 / ((B - 1) d) + 0.69 < 1 in size, so for 0; a pass reads
// the digits of its first power and one more (run_passes).
//
// The sizes. Every digit and quotient is an integer of at most 2^49 in size (double_step), every
// remainder below its divisor. A column's low parts add up to at most PAIRS 2^47 in size, which
// the width keeps within its COLUMN_RANGE; its high parts, with their ROUNDER m, to less than
// PAIRS (2^81 + 2^85), multiples of 2^48 whose quotients by 2^48 stay far below 2^53.

#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "engine/limbs/division_step.h"
#include "engine/limbs/double_digits.h"
#include "engine/series.h"
#include "engine/series/double_series.h"
#include "engine/series/task_plan.h"
#include "engine/sizes.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"
#include "engine/working_memory.h"

#ifdef RUVA_DOUBLE_PASSES
namespace fast {
namespace {

__extension__ typedef __int128 i128;

template <class V>
struct VectorDivisor {
    typename V::D d;
    typename V::D inverse;
    typename V::D rounder_d;
};

// The step of double_step in every lane, without the floor. Gives the quotients plus ROUNDER.
template <class V>
[[gnu::always_inline]] inline typename V::D vector_step(typename V::D& r, typename V::D u,
                                                        const VectorDivisor<V>& d) {
    using D = typename V::D;
    const D base = V::set1(DOUBLE_BASE);
    const D n = V::fma(r, base, u);
    const D t = V::fma(r, base, d.rounder_d);
    const D biased = V::fma(n, d.inverse, V::set1(ROUNDER));
    r = V::add(V::fnma(biased, d.d, t), u);
    return biased;
}

template <class V, int VECTORS>
struct Pass {
    using D = typename V::D;
    static constexpr int LANES = V::LANES;
    static constexpr int PAIRS = LANES * VECTORS;
    static constexpr int BATCH = LANES;  // steps between two additions into the sum
    static_assert(PAIRS <= static_cast<int>(doubles::MOST_PAIRS) &&
                      LANES <= static_cast<int>(doubles::MOST_LANES),
                  "a pass reads and writes within DIGIT_PAD digits above its power");
    static_assert(PAIRS * 0x1p47 <= V::COLUMN_RANGE,
                  "the low parts of a column add up within the width's exact range");

    VectorDivisor<V> term[VECTORS];
    D m[VECTORS];
    D offset[VECTORS];  // SPLIT - ROUNDER m, for split_product
    VectorDivisor<V> power;
    D term_r[VECTORS];
    D power_r[VECTORS];
    D out[VECTORS];      // the power digits each lane made at the last step
    D low[VECTORS + 1];  // the columns; the last vector gathers a batch of them
    D high[VECTORS + 1];
    double d[PAIRS];
    uint32_t m32[PAIRS];
    // What every column's high parts gather besides the high parts themselves, in digits:
    // ROUNDER m / 2^48 = 24 m from each lane.
    double high_bias;
    int64_t n;      // digits read: 1 more than a multiple of BATCH
    int64_t steps;  // n + PAIRS - 1, whole batches
    int64_t t;      // steps made

    // The wavefront's view (team.h): the lowest digit of the power that the next batch reads,
    // how far the power after the pass is final (the last step wrote digit steps - t), and
    // whether the pass is through.
    uint32_t needs() const { return static_cast<uint32_t>(std::max<int64_t>(n - t - BATCH, 0)); }
    uint32_t ready() const { return static_cast<uint32_t>(steps - t); }
    bool finished() const { return t >= steps; }

    // Global lane g is lane g / VECTORS of vector g % VECTORS, so that a shift by one global
    // lane moves most lanes a whole vector on, which costs nothing: at(g) is its place in an
    // array of the vectors one after the other.
    static constexpr int at(int g) { return LANES * (g % VECTORS) + g / VECTORS; }
    // Of the global lanes below `done`, how many vector v has: its lanes 0 to that less 1.
    static int lanes_below(int64_t done, int v) {
        return static_cast<int>(std::clamp<int64_t>((done - v + VECTORS - 1) / VECTORS, 0, LANES));
    }

    void start(uint32_t k, uint32_t x, size_t digits) {
        alignas(64) double dk[PAIRS];
        alignas(64) double mk[PAIRS];
        uint64_t all_m = 0;
        for (int g = 0; g < PAIRS; ++g) {
            const uint64_t a = 4 * uint64_t{k + g} + 1;
            const uint64_t b = a + 2;
            const uint64_t mg = b * x * x - a;
            assert(mg <= 0xFFFFFFFFu && a * b < DOUBLE_DIGIT_BASE);
            d[g] = dk[at(g)] = static_cast<double>(a * b);
            m32[g] = static_cast<uint32_t>(mg);
            mk[at(g)] = static_cast<double>(mg);
            all_m += mg;
        }
        static_assert(ROUNDER / DOUBLE_BASE == 24, "the bias of a high part in digits is 24 m");
        high_bias = 24 * static_cast<double>(all_m);
        const D one = V::set1(1.0);
        for (int v = 0; v < VECTORS; ++v) {
            const D dv = V::load(dk + LANES * v);
            term[v] = {dv, V::div(one, dv), V::mul(dv, V::set1(ROUNDER))};
            m[v] = V::load(mk + LANES * v);
            offset[v] = V::sub(V::set1(SPLIT), V::mul(m[v], V::set1(ROUNDER)));
            term_r[v] = power_r[v] = out[v] = V::set1(0.0);
        }
        const DoubleDivisor x4 = make_double_divisor(uint64_t{x} * x * x * x);
        power = {V::set1(x4.d), V::set1(x4.inverse), V::set1(x4.rounder_d)};
        // The column at lane g has passed lanes 0 to g - 1 before step 0, the lanes above the
        // top whose parts are 0 but for the high parts' ROUNDER m: it starts with their sum,
        // as it would have gathered them.
        alignas(64) double passed[PAIRS];
        double so_far = 0;
        for (int g = 0; g < PAIRS; ++g) {
            passed[at(g)] = so_far;
            so_far += ROUNDER * mk[at(g)];
        }
        for (int v = 0; v <= VECTORS; ++v) {
            low[v] = V::set1(V::COLUMN_START);
            high[v] = v < VECTORS ? V::load(passed + LANES * v) : V::set1(0.0);
        }
        n = static_cast<int64_t>((digits + BATCH - 2) / BATCH * BATCH + 1);
        steps = n + PAIRS - 1;
        t = 0;
    }

    // Step t: lane 0 takes `digit`. The lanes below `done` (global lane numbers) have taken
    // digit 0 and keep their term remainders, and lane `done` takes it now, to the floor; with
    // TAIL false every lane is above digit 0.
    template <bool TAIL>
    [[gnu::always_inline]] inline void step(double digit, double* pw, int64_t done) {
        D in[VECTORS];
        in[0] = V::shift_in(V::set1(digit), out[VECTORS - 1]);
        for (int v = 1; v < VECTORS; ++v) in[v] = out[v - 1];
        const D rounder = V::set1(ROUNDER);
        for (int v = 0; v < VECTORS; ++v) {
            const D kept = term_r[v];
            const D a = vector_step<V>(term_r[v], in[v], term[v]);
            if constexpr (TAIL) {
                term_r[v] = V::hold(term_r[v], kept, lanes_below(done, v));
            }
            D q = vector_step<V>(power_r[v], in[v], power);
            if constexpr (TAIL) {
                V::to_floor(q, power_r[v], power.d, done % VECTORS == v ? done / VECTORS : -1);
            }
            out[v] = V::sub(q, rounder);
            // split_product of a + ROUNDER and m.
            const D h = V::sub(V::fma(a, m[v], offset[v]), offset[v]);
            low[v] = V::add(low[v], V::fms(a, m[v], h));
            high[v] = V::add(high[v], h);
        }
        V::store_last(&pw[n + PAIRS - 2 - t], out[VECTORS - 1]);
        // Every column one global lane up: the last lane's into the gathering vector, lane j of
        // the last vector's into lane j + 1 of the first, the others a vector further.
        const D top_low = low[VECTORS - 1], top_high = high[VECTORS - 1];
        low[VECTORS] = V::shift_in(top_low, low[VECTORS]);
        high[VECTORS] = V::shift_in(top_high, high[VECTORS]);
        for (int v = VECTORS - 1; v >= 1; --v) {
            low[v] = low[v - 1];
            high[v] = high[v - 1];
        }
        low[0] = V::shift_in(V::set1(V::COLUMN_START), top_low);
        high[0] = V::shift_in(V::set1(0.0), top_high);
        ++t;
    }

    // Whole batches of the pass, up to step `until` (a batch boundary), on a copy of the pass
    // that the compiler may keep in registers.
    template <bool SUBTRACT>
    void run_batches(double* pw, int64_t* sum, int64_t until) {
        Pass p = *this;
        p.batches<SUBTRACT>(pw, sum, until);
        *this = p;
    }

    template <bool SUBTRACT>
    [[gnu::always_inline]] inline void batches(double* pw, int64_t* sum, int64_t until) {
        while (t < until) {
            if (t + BATCH <= n) {
                for (int i = 0; i < BATCH; ++i) step<false>(pw[n - 1 - t], pw, 0);
            } else {
                for (int i = 0; i < BATCH; ++i) {
                    const double digit = t < n ? pw[n - 1 - t] : 0.0;
                    step<true>(digit, pw, t - n + 1);
                }
            }
            // After the batch: its columns into the sum, from digit n + PAIRS - 1 - t up.
            V::template add_columns<SUBTRACT>(sum + (n + PAIRS - 1 - t), low[VECTORS],
                                              high[VECTORS], high_bias);
        }
    }

    // Once the pass is through: the parts floor(R m / d), R the term remainders (|R| < d), at
    // digit 0.
    template <bool SUBTRACT>
    void finish(int64_t* sum) const {
        int64_t last = 0;
        for (int v = 0; v < VECTORS; ++v) {
            alignas(64) double r[LANES];
            V::store(r, term_r[v]);
            for (int i = 0; i < LANES; ++i) {
                const int g = v + VECTORS * i;
                last += floor_quotient(static_cast<int64_t>(r[i]) * i128{m32[g]},
                                       static_cast<int64_t>(d[g]));
            }
        }
        if constexpr (SUBTRACT) {
            sum[0] -= last;
        } else {
            sum[0] += last;
        }
    }

    // floor(a / b), b > 0.
    static int64_t floor_quotient(i128 a, int64_t b) {
        const auto q = static_cast<int64_t>(a / b);
        return a % b < 0 ? q - 1 : q;
    }
};

// The passes of one task of the job (double_series.h), into a thread's sum.
template <class V, int VECTORS, uint32_t BLOCK_STEPS, bool SUBTRACT>
void run_passes(uint32_t index, int64_t* sum) {
    using P = Pass<V, VECTORS>;
    static_assert(BLOCK_STEPS >= P::BATCH && BLOCK_STEPS % P::BATCH == 0,
                  "BLOCK_STEPS is a whole number of batches, one or more");
    const SeriesTask& task = doubles::job.tasks[index];
    const Series& series = THE_SERIES[task.series];
    double* pw = doubles::power_of(task.series);
    if (task.first == 0) doubles::set_up(pw, series);
    const FallingBits sizes = power_bits(series, P::PAIRS);
    P passes[DOUBLE_PASSES_PER_TASK];
    for (uint32_t i = 0; i < task.count; ++i) {
        const uint32_t w = task.first + i;
        // The digits of the power in [0, B), and the one above them that its digits here may
        // reach.
        passes[i].start(P::PAIRS * w, series.x,
                        sizes.words_at(w, DOUBLE_DIGIT_BITS, doubles::job.digits) + 1);
        // Step t reads digit n - 1 - t and writes digit n + PAIRS - 2 - t: within the digits
        // that set_up cleared.
        assert(static_cast<size_t>(passes[i].n) + P::PAIRS - 1 <=
               doubles::job.digits + doubles::DIGIT_PAD);
    }
    team::Progress* before = task.before < 0 ? nullptr : &working_memory.progress[task.before];
    team::follow(passes, task.count, before, working_memory.progress[index], BLOCK_STEPS,
                 [pw, sum](P& p, uint32_t input, uint32_t stop) {
                     // Step t reads digit n - 1 - t: the steps before n - max(input, stop).
                     const int64_t lowest = std::max(input, stop);
                     const int64_t until = lowest > 0 ? std::min(p.steps, p.n - lowest) : p.steps;
                     if (until - p.t < P::BATCH) return false;
                     p.template run_batches<SUBTRACT>(pw, sum,
                                                      p.t + (until - p.t) / P::BATCH * P::BATCH);
                     return true;
                 });
    for (uint32_t i = 0; i < task.count; ++i) passes[i].template finish<SUBTRACT>(sum);
}

template <class V, int VECTORS, uint32_t BLOCK_STEPS>
void run_task(uint32_t index, int64_t* sum) {
    if (THE_SERIES[doubles::job.tasks[index].series].subtract) {
        run_passes<V, VECTORS, BLOCK_STEPS, true>(index, sum);
    } else {
        run_passes<V, VECTORS, BLOCK_STEPS, false>(index, sum);
    }
}

// The pass of width V in VECTORS vectors, as the series' job takes it: its pairs, how often its
// digits' words must be carried, and its task.
template <class V, int VECTORS>
struct PassWidth {
    static constexpr uint32_t PAIRS = V::LANES * VECTORS;
    static_assert(most_sweeps(PAIRS) <= MAX_TASKS,
                  "every pass of PAIRS pairs at the largest count is a task of MAX_TASKS");
    // Each pass adds to a digit less than PAIRS 2^47 from the low parts and PAIRS 2^33 from the
    // high parts of the digit below.
    static constexpr uint64_t CARRY_EVERY =
        doubles::carry_every(PAIRS * ((uint64_t{1} << 47) + (uint64_t{1} << 33)));
    static_assert(CARRY_EVERY >= DOUBLE_PASSES_PER_TASK, "a task's passes fit a digit's word");
    static constexpr doubles::Width WIDTH{PAIRS, CARRY_EVERY,
                                          run_task<V, VECTORS, DOUBLE_BLOCK_STEPS>};
};

// A step in every lane of one vector, for the tests: lane i as double_step(r[i], u[i], d[i],
// to_floor[i]) makes it; q[i] gets the quotient.
template <class V>
void lane_steps(double* r, const double* u, const DoubleDivisor* d, const bool* to_floor,
                double* q) {
    alignas(64) double dd[V::LANES], inv[V::LANES], rd[V::LANES];
    for (int i = 0; i < V::LANES; ++i) {
        dd[i] = d[i].d;
        inv[i] = d[i].inverse;
        rd[i] = d[i].rounder_d;
    }
    const VectorDivisor<V> divisor{V::load(dd), V::load(inv), V::load(rd)};
    typename V::D rest = V::load(r);
    typename V::D biased = vector_step<V>(rest, V::load(u), divisor);
    for (int lane = 0; lane < V::LANES; ++lane) {
        if (to_floor[lane]) V::to_floor(biased, rest, divisor.d, lane);
    }
    V::store(q, V::sub(biased, V::set1(ROUNDER)));
    V::store(r, rest);
}

}  // namespace
}  // namespace fast
#endif
