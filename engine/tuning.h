// The fast engine's tuning: every threshold and task shape, in one place. None of them changes
// a digit: any value that the static_asserts of its users admit gives the same words. Each has
// one line of why and the table of bench/tuning.md (or bench/threads-by-size.md) it comes from;
// the measurements themselves are kept there, not here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// --- the threads ---------------------------------------------------------------------------

// A thread costs some tens of microseconds to start, wake and wait on; below a share of about
// that much work, one more makes a run slower: the series takes one for every
// SERIES_DECIMALS_PER_THREAD decimals, the conversion (a twentieth of the work) one for every
// CONVERSION_DECIMALS_PER_THREAD, no more than the run allows. bench/threads-by-size.md, first
// table.
inline constexpr uint32_t SERIES_DECIMALS_PER_THREAD = 1000;
inline constexpr uint32_t CONVERSION_DECIMALS_PER_THREAD = 3000;

constexpr uint32_t threads_for(uint32_t decimals, uint32_t decimals_per_thread) {
    return std::max<uint32_t>(decimals / decimals_per_thread, 1);
}

namespace team {

// Spins of a waiting thread before it sleeps, about a fifth of a millisecond: longer than most
// waits on a task that runs, shorter than a slice of a thread the system set aside. Not
// measured in a table (bench/tuning.md, "Kept without a table").
inline constexpr int SPINS = 4096;

}  // namespace team

namespace fast {

// --- the series --------------------------------------------------------------------------------

// Stages of a scalar sweep, each a limb behind the one before: four keep enough independent
// chains going to fill the multiplier and the divider while each waits on its own last step.
// bench/tuning.md, "Kept without a table".
inline constexpr int STAGES = 4;

// The scalar sweeps' tasks: SERIES_SWEEPS_PER_TASK sweeps, taking SERIES_BLOCK_LIMBS limbs
// between publications; from LARGE_TASKS_FROM decimals on, LARGE_SERIES_SWEEPS_PER_TASK: half the
// publications and waits for the same work, while the tasks are still many more than the
// threads. bench/tuning.md, "Larger tasks of the scalar sweeps".
inline constexpr uint32_t SERIES_SWEEPS_PER_TASK = 8;
inline constexpr uint32_t LARGE_SERIES_SWEEPS_PER_TASK = 16;
inline constexpr uint32_t LARGE_TASKS_FROM = 30000;
inline constexpr uint32_t SERIES_BLOCK_LIMBS = 64;

// Left to the program, the double-precision kernel of AVX-512 from AVX512_KERNEL_FROM decimals
// on, that of AVX2 from AVX2_KERNEL_FROM, where the processor has them: below, the scalar sweeps
// are the faster. bench/tuning.md, "The kernels by size".
inline constexpr uint32_t AVX512_KERNEL_FROM = 1000;
inline constexpr uint32_t AVX2_KERNEL_FROM = 1000;

// The double-precision passes: AVX512_PASS_VECTORS vectors of eight lanes, AVX2_PASS_VECTORS
// of four, each a step behind the one before; a task of DOUBLE_PASSES_PER_TASK passes, each a
// batch behind the one before, so that the power and the sum stay in one core's cache for all
// of them; DOUBLE_BLOCK_STEPS steps between two publications. bench/kernels.md, "The passes".
inline constexpr int AVX512_PASS_VECTORS = 4;
inline constexpr int AVX2_PASS_VECTORS = 4;
inline constexpr uint32_t DOUBLE_PASSES_PER_TASK = 3;
inline constexpr uint32_t DOUBLE_BLOCK_STEPS = 256;

// --- the conversion ----------------------------------------------------------------------------

// Divisions by 10^27 of a division sweep, each a limb behind the one before, as the series'
// stages. bench/tuning.md, "Kept without a table".
inline constexpr int CHOP_STAGES = 4;

// The division sweeps' tasks, as the series' ones. bench/tuning.md, "Kept without a table".
inline constexpr uint32_t CHOP_SWEEPS_PER_TASK = 8;
inline constexpr uint32_t CHOP_BLOCK_LIMBS = 64;

// From BY_HALVES_CHUNKS chunks (10000 decimals) on, the conversion by halves: there it is the
// faster, on one thread and on the threads the conversion takes. bench/tuning.md, "The two
// conversions".
inline constexpr uint16_t BY_HALVES_CHUNKS = 1113;

// From HUGE_PAGES_DIGITS decimals on, the engine's two large static blocks, the working memory
// and the conversion by halves', are asked for in huge pages: there a run touches some 40 small
// pages of each or more (146 and 220 at 157822 decimals), whose faults cost some 1.5 us each
// here, against 30 to 70 us for the one fault and clearing of a huge page. At 10000 decimals a
// run touches some 15 of each, and the huge page made the conversion 0.04 to 0.07 ms slower.
// The page faults of bench/budget.md.
inline constexpr uint32_t HUGE_PAGES_DIGITS = 40000;

// The conversion by halves leaves pieces of at most twice LEAF_CHUNKS chunks to the division
// sweeps. bench/tuning.md, "Kept without a table".
inline constexpr size_t LEAF_CHUNKS = 64;

// Its divisions by a power go in two blocks of quotient limbs, each with a reciprocal of half
// the size, on the levels of at most TWO_BLOCK_PIECES pieces; in one block below them.
// bench/tuning.md, "Blocks of the divisions".
inline constexpr size_t TWO_BLOCK_PIECES = 8;

// Its largest products are shared out among the waiting threads in a grid of up to SHARE_GRID x
// SHARE_GRID blocks, from operands of SHARED_LIMBS limbs on. bench/tuning.md, "Kept without a
// table".
inline constexpr size_t SHARE_GRID = 3;
inline constexpr size_t SHARED_LIMBS = 512;

// --- the limb arithmetic -----------------------------------------------------------------------

// Products from KARATSUBA_LIMBS limbs on are split in two (Karatsuba), from TOOM3_LIMBS on in
// three (Toom-Cook 3), from TOOM4_LIMBS on in four (Toom-Cook 4), a square's own thresholds
// beside them; schoolbook below. bench/tuning.md, "Products".
inline constexpr size_t KARATSUBA_LIMBS = 32;
inline constexpr size_t TOOM3_LIMBS = 128;
inline constexpr size_t TOOM3_SQUARE_LIMBS = 128;
inline constexpr size_t TOOM4_LIMBS = 320;
inline constexpr size_t TOOM4_SQUARE_LIMBS = 320;

// Divisors below NEWTON_LIMBS limbs have their reciprocal by long division, from there by
// Newton's iteration. bench/tuning.md, "Kept without a table".
inline constexpr size_t NEWTON_LIMBS = 16;

}  // namespace fast
