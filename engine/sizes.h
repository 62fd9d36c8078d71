// The fast engine's tuning constants and the capacities that follow from them at the largest
// count. A constant changed here changes every capacity with it, or stops the build with a
// message that names it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/googol.h"
#include "engine/googol_limbs.h"
#include "engine/series.h"
#include "engine/tuning.h"

namespace fast {

inline constexpr size_t LIMB_PAD = 8;  // limbs above a value that its passes may touch
inline constexpr size_t PADDED_LIMBS = MAX_LIMBS + LIMB_PAD;

// log2 of a whole number to within a few units in the last place of a double, far inside the
// margins of the bounds below; computed here, at compile time where it can be, so that the
// program needs no maths library. v = 2^e m with m in [1, 2), and ln m = 2 atanh t for
// t = (m - 1) / (m + 1), at most 1/3, whose odd powers fall ninefold a term.
constexpr double log2_of(uint64_t v) {
    const int e = std::bit_width(v) - 1;
    const double m = static_cast<double>(v) / static_cast<double>(uint64_t{1} << e);
    const double t = (m - 1) / (m + 1);
    double term = t, atanh = 0;
    for (int k = 1; k < 40; k += 2, term *= t * t) atanh += term / k;
    constexpr double LN_2 = 0.693147180559945309417;
    return e + 2 * atanh / LN_2;
}
inline constexpr double LOG2_10 = log2_of(10);

// A value that each step of a chain makes smaller by the same number of bits, from bounds on
// the logarithms: below 2^base before the first step, per_step bits fewer after each. The
// margin in base covers the rounding of the few operations many times over; a bound a word too
// large costs a step of zeros.
struct FallingBits {
    double base;
    double per_step;
    // The steps until the value is 0.
    uint32_t steps() const { return static_cast<uint32_t>(base / per_step) + 1; }
    // At least the words of `bits` bits that the value has before step w, and no more than most.
    size_t words_at(uint32_t w, unsigned bits, size_t most = SIZE_MAX) const {
        const double log2_value = std::max(base - w * per_step, 0.0);
        return std::min(most, static_cast<size_t>(log2_value / bits) + 1);
    }
};

// --- the series (series/) ------------------------------------------------------------------------

inline constexpr int PAIRS_PER_STAGE = 2;
inline constexpr int SWEEP_PAIRS = STAGES * PAIRS_PER_STAGE;  // pairs of a series per sweep
static_assert(STAGES >= 2 && STAGES <= LIMB_PAD,
              "a sweep of STAGES stages folds into the STAGES limbs above its power, in LIMB_PAD");
// The sweeps a task may keep on its stack.
inline constexpr uint32_t MAX_SWEEPS_PER_TASK = 16;

// The sweeps of `pairs` pairs that a series runs at the largest count, at most: its first power
// has at most 32 MOST_GOOGOLLEN bits and loses at least bit_width(x^4) - 1 of them a pair; two
// more for the rounding up.
constexpr size_t most_sweeps(const Series& s, size_t pairs) {
    const uint64_t x4 = uint64_t{s.x} * s.x * s.x * s.x;
    return size_t{32} * MOST_GOOGOLLEN / ((std::bit_width(x4) - 1) * pairs) + 2;
}
constexpr size_t most_sweeps(size_t pairs) {
    size_t all = 0;
    for (const Series& s : THE_SERIES) all += most_sweeps(s, pairs);
    return all;
}

// --- the conversion (conversion/) --------------------------------------------------------------

inline constexpr unsigned CHOP_STAGE_DIGITS = 27;  // the decimals that one division takes off
inline constexpr int CHUNKS_PER_DIVISION = CHOP_STAGE_DIGITS / CHUNK_DIGITS;
inline constexpr int CHUNKS_PER_SWEEP = CHUNKS_PER_DIVISION * CHOP_STAGES;
static_assert(CHOP_STAGE_DIGITS % CHUNK_DIGITS == 0, "a division leaves whole chunks");
static_assert(CHOP_STAGES >= 1 && CHOP_STAGES - 1 <= LIMB_PAD,
              "the CHOP_STAGES stages of a sweep write CHOP_STAGES - 1 limbs above the value, in "
              "LIMB_PAD");
inline constexpr uint32_t MAX_CHOP_SWEEPS_PER_TASK = 16;

// The sweeps of the conversion at the largest count, at most: the value has at most
// 32 MOST_GOOGOLLEN bits, and a sweep takes off more than 3.3219 (below log2 10) times its
// decimals; one more for the sweep that leaves 0, one for the rounding. In 64 bits, since the
// product passes a 32-bit size_t.
inline constexpr size_t MOST_CHOP_SWEEPS = static_cast<size_t>(
    uint64_t{32} * MOST_GOOGOLLEN * 10000 / (33219 * CHOP_STAGE_DIGITS * CHOP_STAGES) + 2);
static_assert(uint64_t{CHUNK_DIGITS} * CHUNKS_PER_SWEEP * MOST_CHOP_SWEEPS > MOST_DIGITS,
              "the sweeps of the largest count hold all its decimals");

// --- the working memory (working_memory.h) -----------------------------------------------------

// Every task of a computation, series or conversion, at the largest count with one sweep a
// task, the fewest a wavefront admits.
inline constexpr size_t MAX_TASKS = std::max(most_sweeps(SWEEP_PAIRS), MOST_CHOP_SWEEPS);

// Chunks from the bottom, up to the last sweep's, so past the top one.
inline constexpr size_t MAX_CHOP_CHUNKS = CHUNKS_PER_SWEEP * MOST_CHOP_SWEEPS;

}  // namespace fast
