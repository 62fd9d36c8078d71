#include "engine/series/vector_kernel.h"

#ifdef RUVA_VECTOR_SERIES

// g++ 12 warns of the undefined vector that its own AVX-512 intrinsics start from (_mm512_
// undefined_epi32, initialised from itself), wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "core/runvars.h"
#include "engine/limbs/arrays.h"
#include "engine/limbs/division_step.h"
#include "engine/series.h"
#include "engine/series/task_plan.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"
#include "engine/working_memory.h"

// How the vector units compute the terms.
//
// A pass takes PAIRS = LANES * VECTORS pairs k + g (g < PAIRS) of a series down the power P_k,
// held in 52-bit digits: the vector units multiply 52-bit operands, and every divisor here lies
// below 2^52. Global lane g (lane g % 8 of vector g / 8) holds pair k + g and two chains of lane
// steps (lanes.h), each with its own divisor:
//   - the power chain divides P_(k+g) by x^4 and so makes P_(k+g+1), digit by digit, top first;
//     each digit goes to lane g + 1 at the next step (a shift of the vectors by one lane), and
//     the last lane's digits, P_(k+PAIRS), are written back over the power as they come;
//   - the term chain divides P_(k+g) by d = (4(k+g)+1)(4(k+g)+3): quotient A, remainder R, and
//     T_(k+g) = floor(P_(k+g) m / d) = A m + floor(R m / d), the last part below m < 2^32.
// Lane g takes digit i of its power at step i + g (counting i from the top), so all lanes move
// down the power together, each one digit behind the lane before: a wavefront. The product of
// a quotient digit and m has two digits, low and high; the low ones of all lanes for one digit
// position are added up in a column that moves one lane up at every step, along with the lane
// that is at that position, and the high ones in a column beside it. Out of the last lane comes
// every step the column of one position, complete for all the pass's pairs; eight of them at a
// time are added into the thread's sum, the high column one digit up. At the top the lanes
// take digits above the power, zeros, with remainder 0: they give quotients 0 and add nothing.
// At the bottom, once lane g has taken digit 0, it holds its remainders for the last part while
// the lanes above it finish, and those parts are folded at digit 0 when the pass ends.
//
// A thread's sum is kept in digits whose words may run past 52 bits, or below zero for the
// series that subtracts: each pass adds less than PAIRS (2^52 + 2^32) to a digit, and after
// CARRY_EVERY passes the thread carries its digits (arithmetic shifts of the signed words) and
// the words start again below 2^52. The sum is kept modulo 2^(52 digits), as the limb sums are
// modulo 2^(64 limbs); the digits reach past the limbs of the sum, so the limbs the end takes
// from them are exact. Every thread's digits are carried, changed to limbs and added up at the
// end: the same exact sum whatever the threads and the order.
//
// The passes of a series follow one another down the power as the scalar sweeps do: a task is
// PASSES_PER_TASK successive passes, each a batch or more behind the one before, so that the
// power and the sum go through the cache once for all of them; it runs a block of steps at a
// time and publishes after each block how far its last pass's output is final; the next task
// of the series, on another thread, follows it.

namespace fast {

namespace {

#define RUVA_VECTOR_UNITS [[gnu::target("avx512f,avx512ifma")]]

// The shape of a pass and of a task, from the engine's tuning.
constexpr int VECTORS = VECTOR_PASS_VECTORS;  // vectors of one pass
constexpr int PAIRS = LANES * VECTORS;
constexpr uint32_t PASSES_PER_TASK = VECTOR_PASSES_PER_TASK;
constexpr int BATCH = LANES;  // steps between two additions into the sum
constexpr uint32_t BLOCK_STEPS = VECTOR_BLOCK_BATCHES * BATCH;  // steps between two publications
static_assert(BLOCK_STEPS >= BATCH && BLOCK_STEPS % BATCH == 0,
              "BLOCK_STEPS is a whole number of batches, one or more");
static_assert(PASSES_PER_TASK >= 1, "a task runs one pass or more, PASSES_PER_TASK");
// Digits above a power that a pass reads or writes: its top rounded up, the steps of the
// lanes above the top, a batch of columns and the high column above it.
constexpr size_t DIGIT_PAD = PAIRS + 2 * BATCH;
static_assert(DIGIT_BITS * DIGIT_PAD >= 64 * LIMB_PAD, "the digits of a sum reach past its limbs");
constexpr size_t MAX_DIGITS = digits_for(MAX_LIMBS) + DIGIT_PAD;

// Every pass of PAIRS pairs at the largest count, so every task of PASSES_PER_TASK of them, has
// its progress.
static_assert(most_sweeps(PAIRS) <= MAX_TASKS,
              "every pass of PAIRS pairs at the largest count is a task of MAX_TASKS");

// Passes a thread may add into its digits before it carries them: each adds less than
// PAIRS (2^52 + 2^32) to a digit, which starts below 2^52, and a signed word holds 2^63 - 1.
constexpr uint64_t CARRY_EVERY =
    (INT64_MAX - DIGIT_BASE) / (PAIRS * (DIGIT_BASE + (uint64_t{1} << 32)));
static_assert(CARRY_EVERY >= PASSES_PER_TASK, "a task of PAIRS pairs a pass fits a digit's word");

// A thread's share of the sum: the passes since its digits were last carried, then the digits.
constexpr size_t SUM_HEADER = 8;  // words, so that the digits keep the memory's alignment

struct LaneMemory {
    alignas(64) uint64_t power[SERIES][MAX_DIGITS];
    alignas(64) uint64_t own_sum[SUM_HEADER + MAX_DIGITS];
    alignas(64) uint64_t limbs[PADDED_LIMBS];
};
LaneMemory lane_memory;

// --- one step of eight lanes -------------------------------------------------------------------

struct VectorDivisor {
    __m512i dn;
    __m512i v;
    __m512i minus;
    __m512i scale;  // 2^shift
};

RUVA_VECTOR_UNITS VectorDivisor vector_divisor(const LaneDivisor* d) {
    alignas(64) uint64_t dn[LANES], v[LANES], minus[LANES], scale[LANES];
    for (int i = 0; i < LANES; ++i) {
        dn[i] = d[i].dn;
        v[i] = d[i].v;
        minus[i] = d[i].minus;
        scale[i] = uint64_t{1} << d[i].shift;
    }
    return {_mm512_load_si512(dn), _mm512_load_si512(v), _mm512_load_si512(minus),
            _mm512_load_si512(scale)};
}

// lane_step in every lane, rn < dn, of the digits in the low 52 bits of u (the bits above them
// are not read). Gives the quotient digits in the low 52 bits of each lane, the bits above them
// not cleared.
RUVA_VECTOR_UNITS inline __m512i vector_step(__m512i& rn, __m512i u, const VectorDivisor& d) {
    const __m512i mask = _mm512_set1_epi64(DIGIT_MASK);
    const __m512i base = _mm512_set1_epi64(DIGIT_BASE);
    const __m512i one = _mm512_set1_epi64(1);
    // The shifted dividend from the product u 2^shift: u1 = rn + its high digit, and u0 + B.
    const __m512i u1 = _mm512_madd52hi_epu64(rn, u, d.scale);
    const __m512i u0 = _mm512_madd52lo_epu64(base, u, d.scale);
    // v u1 + u0 + B: the low digit, and the carry into the high one plus the 1 of the estimate.
    const __m512i low = _mm512_madd52lo_epu64(u0, u1, d.v);
    __m512i q = _mm512_madd52hi_epu64(u1, u1, d.v);
    q = _mm512_add_epi64(q, _mm512_srli_epi64(low, DIGIT_BITS));
    // u0 - q dn mod B, as u0 + B + q (B - dn): x holds it in its low 52 bits.
    __m512i x = _mm512_madd52lo_epu64(u0, q, d.minus);
    // r > q0 read as (x mod B) + (low - q0) > low, the left side one bit select of x and low.
    const __mmask8 first =
        _mm512_cmpgt_epu64_mask(_mm512_ternarylogic_epi64(x, low, mask, 0xE4), low);
    q = _mm512_mask_sub_epi64(q, first, q, one);
    x = _mm512_mask_add_epi64(x, first, x, d.dn);
    const __m512i r = _mm512_and_si512(x, mask);
    const __mmask8 second = _mm512_cmpge_epu64_mask(r, d.dn);
    rn = r;
    // Rare in every lane: a branch costs less than the two masked operations at every step.
    if (second != 0) [[unlikely]] {
        q = _mm512_mask_add_epi64(q, second, q, one);
        rn = _mm512_mask_sub_epi64(r, second, r, d.dn);
    }
    return q;
}

// --- a pass of PAIRS pairs ---------------------------------------------------------------------

// A pass under way. Step t takes digit n - 1 - t of the power into lane 0 (none from t = n on);
// the last lane then writes digit n + PAIRS - 2 - t of the power after the pass, and the column
// of that position leaves the last lane. n is the number of digits read, 1 more than a multiple
// of BATCH, so that the n + PAIRS - 1 steps of the pass are whole batches.
struct Pass {
    VectorDivisor term[VECTORS];
    __m512i m[VECTORS];
    VectorDivisor power;
    __m512i term_rn[VECTORS];
    __m512i power_rn[VECTORS];
    __m512i out[VECTORS];      // the power digits each lane made at the last step, low 52 bits
    __m512i low[VECTORS + 1];  // the columns; the last vector gathers a batch of them
    __m512i high[VECTORS + 1];
    uint64_t d[PAIRS];
    uint32_t m32[PAIRS];
    int64_t n;
    int64_t steps;  // n + PAIRS - 1
    int64_t t = 0;  // steps made

    // The wavefront's view (team.h): the lowest digit of the power that the next batch reads,
    // how far the power after the pass is final (the last step wrote digit steps - t), and
    // whether the pass is through.
    uint32_t needs() const { return static_cast<uint32_t>(std::max<int64_t>(n - t - BATCH, 0)); }
    uint32_t ready() const { return static_cast<uint32_t>(steps - t); }
    bool finished() const { return t >= steps; }
};

RUVA_VECTOR_UNITS void start_pass(Pass& p, uint32_t k, uint32_t x, size_t digits) {
    LaneDivisor term[PAIRS];
    for (int g = 0; g < PAIRS; ++g) {
        const uint64_t a = 4 * uint64_t{k + g} + 1;
        const uint64_t b = a + 2;
        const uint64_t m = b * x * x - a;
        assert(m <= 0xFFFFFFFFu && a * b < DIGIT_BASE);
        term[g] = make_lane_divisor(a * b);
        p.d[g] = a * b;
        p.m32[g] = static_cast<uint32_t>(m);
    }
    LaneDivisor power[LANES];
    std::fill(power, power + LANES, make_lane_divisor(uint64_t{x} * x * x * x));
    p.power = vector_divisor(power);
    for (int v = 0; v < VECTORS; ++v) {
        p.term[v] = vector_divisor(term + LANES * v);
        alignas(64) uint64_t m[LANES];
        for (int i = 0; i < LANES; ++i) m[i] = p.m32[LANES * v + i];
        p.m[v] = _mm512_load_si512(m);
        p.term_rn[v] = p.power_rn[v] = p.out[v] = _mm512_setzero_si512();
    }
    for (int v = 0; v <= VECTORS; ++v) p.low[v] = p.high[v] = _mm512_setzero_si512();
    p.n = static_cast<int64_t>((digits + BATCH - 2) / BATCH * BATCH + 1);
    p.steps = p.n + PAIRS - 1;
}

// The lanes below `done` (global lane numbers) have taken digit 0 and keep their term
// remainders; with TAIL false every lane is at work.
template <bool TAIL>
RUVA_VECTOR_UNITS inline void step(Pass& p, uint64_t digit, uint64_t* power, int64_t done) {
    const __m512i mask = _mm512_set1_epi64(DIGIT_MASK);
    __m512i in[VECTORS];
    in[0] = _mm512_alignr_epi64(p.out[0], _mm512_set1_epi64(static_cast<long long>(digit)), 7);
    for (int v = 1; v < VECTORS; ++v) in[v] = _mm512_alignr_epi64(p.out[v], p.out[v - 1], 7);
    for (int v = 0; v < VECTORS; ++v) {
        const __m512i kept = p.term_rn[v];
        const __m512i a = vector_step(p.term_rn[v], in[v], p.term[v]);
        if constexpr (TAIL) {
            const int64_t idle = std::clamp<int64_t>(done - LANES * v, 0, LANES);
            const auto held = static_cast<__mmask8>((1u << idle) - 1);
            p.term_rn[v] = _mm512_mask_mov_epi64(p.term_rn[v], held, kept);
        }
        p.out[v] = vector_step(p.power_rn[v], in[v], p.power);
        p.low[v] = _mm512_madd52lo_epu64(p.low[v], a, p.m[v]);
        p.high[v] = _mm512_madd52hi_epu64(p.high[v], a, p.m[v]);
    }
    // The last lane's power digit, lane 7 of the last vector: the high half of its top quarter.
    const __m128i top = _mm512_extracti32x4_epi32(_mm512_and_si512(p.out[VECTORS - 1], mask), 3);
    _mm_storeh_pd(reinterpret_cast<double*>(&power[p.n + PAIRS - 2 - p.t]), _mm_castsi128_pd(top));
    for (int v = VECTORS; v >= 1; --v) {
        p.low[v] = _mm512_alignr_epi64(p.low[v], p.low[v - 1], 7);
        p.high[v] = _mm512_alignr_epi64(p.high[v], p.high[v - 1], 7);
    }
    p.low[0] = _mm512_alignr_epi64(p.low[0], _mm512_setzero_si512(), 7);
    p.high[0] = _mm512_alignr_epi64(p.high[0], _mm512_setzero_si512(), 7);
    ++p.t;
}

// After a batch: its columns into the sum, from digit `at` up, the high ones a digit further.
template <bool SUBTRACT>
RUVA_VECTOR_UNITS inline void add_columns(const Pass& p, uint64_t* sum, int64_t at) {
    const __m512i high = p.high[VECTORS];
    const __m512i column =
        _mm512_add_epi64(p.low[VECTORS], _mm512_alignr_epi64(high, _mm512_setzero_si512(), 7));
    uint64_t* s = sum + at;
    const __m512i before = _mm512_loadu_si512(s);
    const auto top_high =
        static_cast<uint64_t>(_mm_extract_epi64(_mm512_extracti32x4_epi32(high, 3), 1));
    if constexpr (SUBTRACT) {
        _mm512_storeu_si512(s, _mm512_sub_epi64(before, column));
        s[LANES] -= top_high;
    } else {
        _mm512_storeu_si512(s, _mm512_add_epi64(before, column));
        s[LANES] += top_high;
    }
}

// Runs whole batches of the pass, up to step `until` (a batch boundary).
template <bool SUBTRACT>
RUVA_VECTOR_UNITS void run_batches(Pass& live, uint64_t* power, uint64_t* sum, int64_t until) {
    Pass p = live;
    while (p.t < until) {
        if (p.t + BATCH <= p.n) {
            for (int i = 0; i < BATCH; ++i) step<false>(p, power[p.n - 1 - p.t], power, 0);
        } else {
            for (int i = 0; i < BATCH; ++i) {
                const uint64_t digit = p.t < p.n ? power[p.n - 1 - p.t] : 0;
                step<true>(p, digit, power, p.t - p.n + 1);
            }
        }
        add_columns<SUBTRACT>(p, sum, p.n + PAIRS - 1 - p.t);
    }
    live = p;
}

// Once the pass is through: the parts floor(R m / d), R the term remainders, at digit 0.
template <bool SUBTRACT>
RUVA_VECTOR_UNITS void finish_pass(const Pass& p, uint64_t* sum) {
    uint64_t last = 0;
    for (int v = 0; v < VECTORS; ++v) {
        alignas(64) uint64_t rn[LANES];
        alignas(64) uint64_t scale[LANES];
        _mm512_store_si512(rn, p.term_rn[v]);
        _mm512_store_si512(scale, p.term[v].scale);
        for (int i = 0; i < LANES; ++i) {
            const int g = LANES * v + i;
            const u128 rm = u128{rn[i] / scale[i]} * p.m32[g];
            last += static_cast<uint64_t>(rm / p.d[g]);
        }
    }
    if constexpr (SUBTRACT) {
        sum[0] -= last;
    } else {
        sum[0] += last;
    }
}

// --- the passes shared out among the threads ---------------------------------------------------

struct LaneJob {
    SeriesTask tasks[MAX_TASKS];
    size_t limbs;
    size_t digits;      // of the scale and the powers
    size_t sum_digits;  // of every thread's sum
};
LaneJob lane_job;

// P_0 = floor(S c / x^3) in digits: the scale times c x, which may need a digit more, then
// divided by x^4; zeros above it.
void set_up(uint64_t* power, const Series& s) {
    // The digits that the passes read and write: the power's and DIGIT_PAD above them (asserted
    // in run_pass). Clearing the whole array cost a tenth of a millisecond in small runs.
    std::memset(power, 0, (lane_job.digits + DIGIT_PAD) * sizeof(uint64_t));
    limbs_to_digits(power, working_memory.scale, lane_job.limbs);
    const size_t n = lane_job.digits;
    uint64_t carry = 0;
    for (size_t i = 0; i <= n; ++i) {
        const u128 t = u128{power[i]} * (s.c * s.x) + carry;
        power[i] = static_cast<uint64_t>(t) & DIGIT_MASK;
        carry = static_cast<uint64_t>(t >> DIGIT_BITS);
    }
    assert(carry == 0);
    divide_digits(power, n + 1, make_lane_divisor(uint64_t{s.x} * s.x * s.x * s.x));
}

template <bool SUBTRACT>
RUVA_VECTOR_UNITS void run_pass(uint32_t index, uint64_t* sum) {
    const SeriesTask& task = lane_job.tasks[index];
    const Series& series = THE_SERIES[task.series];
    uint64_t* power = lane_memory.power[task.series];
    if (task.first == 0) set_up(power, series);
    const FallingBits sizes = power_bits(series, PAIRS);
    Pass passes[PASSES_PER_TASK];
    for (uint32_t i = 0; i < task.count; ++i) {
        const uint32_t w = task.first + i;
        start_pass(passes[i], PAIRS * w, series.x, sizes.words_at(w, DIGIT_BITS, lane_job.digits));
        // Step t reads digit n - 1 - t and writes digit n + PAIRS - 2 - t: within the digits
        // that set_up cleared.
        assert(static_cast<size_t>(passes[i].n) + PAIRS - 1 <= lane_job.digits + DIGIT_PAD);
    }
    team::Progress* before = task.before < 0 ? nullptr : &working_memory.progress[task.before];
    team::follow(passes, task.count, before, working_memory.progress[index], BLOCK_STEPS,
                 [power, sum](Pass& p, uint32_t input, uint32_t stop) {
                     // Step t reads digit n - 1 - t: the steps before n - max(input, stop).
                     const int64_t lowest = std::max(input, stop);
                     const int64_t until = lowest > 0 ? std::min(p.steps, p.n - lowest) : p.steps;
                     if (until - p.t < BATCH) return false;
                     run_batches<SUBTRACT>(p, power, sum, p.t + (until - p.t) / BATCH * BATCH);
                     return true;
                 });
    for (uint32_t i = 0; i < task.count; ++i) finish_pass<SUBTRACT>(passes[i], sum);
}

// Carries the digits of a sum: each below 2^52 after, the carry out of the top dropped.
void carry_digits(uint64_t* digits, size_t n) {
    int64_t carry = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t t = static_cast<int64_t>(digits[i]) + carry;
        digits[i] = static_cast<uint64_t>(t) & DIGIT_MASK;
        carry = t >> DIGIT_BITS;
    }
}

void clear_sum(void*, void* memory) {
    std::memset(memory, 0, (SUM_HEADER + lane_job.sum_digits) * sizeof(uint64_t));
}

RUVA_VECTOR_UNITS void run_task(void*, uint32_t index, void* memory) {
    auto* words = static_cast<uint64_t*>(memory);
    uint64_t* sum = words + SUM_HEADER;
    const uint32_t passes = lane_job.tasks[index].count;
    if (words[0] + passes > CARRY_EVERY) {
        carry_digits(sum, lane_job.sum_digits);
        words[0] = 0;
    }
    words[0] += passes;
    if (THE_SERIES[lane_job.tasks[index].series].subtract) {
        run_pass<true>(index, sum);
    } else {
        run_pass<false>(index, sum);
    }
}

// A thread's sum into working_memory.sum, modulo 2^(64 limbs of the sum).
void add_sum(void*, void* memory) {
    uint64_t* digits = static_cast<uint64_t*>(memory) + SUM_HEADER;
    carry_digits(digits, lane_job.sum_digits);
    const size_t top = lane_job.limbs + LIMB_PAD;
    digits_to_limbs(lane_memory.limbs, top, digits, lane_job.sum_digits);
    add_n(working_memory.sum, working_memory.sum, lane_memory.limbs, top);  // the carry out dropped
}

}  // namespace

// Asked of the processor itself, and only when the series is about to run: the compiler's
// __builtin_cpu_supports brings in a constructor that reads every feature leaf before main,
// some 70 us where each cpuid is a trap to the hypervisor, whatever the size of the run.
bool vector_units_present() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, a, b, c, d);
    if ((c & bit_OSXSAVE) == 0) return false;
    // The system saves the vector registers: XMM, YMM, the mask registers and both halves of
    // the ZMM registers (bits 1, 2, 5, 6 and 7 of XCR0).
    uint32_t xcr0_low = 0, xcr0_high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    constexpr uint32_t ZMM_STATE = 0xE6;
    if ((xcr0_low & ZMM_STATE) != ZMM_STATE) return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX512F) != 0 && (b & bit_AVX512IFMA) != 0;
}

RUVA_VECTOR_UNITS void vector_lane_steps(uint64_t* rn, const uint64_t* u, const LaneDivisor* d,
                                         uint64_t* q) {
    const VectorDivisor divisor = vector_divisor(d);
    __m512i r = _mm512_loadu_si512(rn);
    _mm512_storeu_si512(q, _mm512_and_si512(vector_step(r, _mm512_loadu_si512(u), divisor),
                                            _mm512_set1_epi64(DIGIT_MASK)));
    _mm512_storeu_si512(rn, r);
}

team::Job vector_series(size_t limbs) {
    lane_job.limbs = limbs;
    lane_job.digits = digits_for(limbs);
    lane_job.sum_digits = lane_job.digits + DIGIT_PAD;
    uint32_t passes[SERIES];
    for (int s = 0; s < SERIES; ++s) passes[s] = power_bits(THE_SERIES[s], PAIRS).steps();
    const uint32_t tasks = plan_series_tasks(passes, PASSES_PER_TASK, lane_job.tasks);
    for (uint32_t i = 0; i < tasks; ++i) team::reset(working_memory.progress[i]);
    std::memset(working_memory.sum, 0, (limbs + LIMB_PAD) * sizeof(uint64_t));
    // The calling thread's sum is in digits too: end adds it as it adds the workers'.
    return {tasks,
            nullptr,
            clear_sum,
            run_task,
            add_sum,
            (SUM_HEADER + lane_job.sum_digits) * sizeof(uint64_t),
            lane_memory.own_sum,
            threads_for(DIGITS, SERIES_DECIMALS_PER_THREAD),
            true};
}

}  // namespace fast

#endif
