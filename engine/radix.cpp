#include "engine/radix.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "core/runvars.h"
#include "engine/divide.h"
#include "engine/fast_chop.h"
#include "engine/limbs.h"
#include "engine/multiply.h"
#include "engine/team.h"
#include "engine/working_memory.h"

// The plan. A value below 10^(9N) has N chunks. Take I levels and leaves of c chunks, c even,
// with c 2^I >= N: the value is a piece of c 2^I chunks. A piece of 2c 2^i chunks is split by
// P_i = 10^(9c 2^i) into a high and a low piece of c 2^i chunks each: the quotient and the
// remainder, both below P_i. P_0 is 10^(9c) by squares, P_i = P_(i-1)^2, and each has a
// reciprocal for the divisions by it (divide.h). A piece of c chunks is a leaf: the division
// sweeps of fast_chop.h take it apart.
//
// Where the pieces are: 10^18 < 2^64, so a piece of m chunks fits m / 2 limbs (m even), and the
// piece of chunks a to a + m - 1 is kept in limbs a / 2 on, in one array: every split writes
// its two pieces over its own limbs, and no two pieces that are not one inside the other share
// a limb.
//
// The tasks: the reciprocals, the largest first, then the pieces from the whole value down,
// level by level, the leaves last. A piece waits for the split that makes it and, if it is
// split itself, for the reciprocal of its divisor; both come from earlier tasks, each into a
// progress slot of the piece's own.

namespace fast {

namespace {

// Chunks of a value of up to 64 MAX_LIMBS bits, 10^9 > 2^29.897: (bits * 1000) / 29897 + 1.
constexpr size_t MAX_WANTED = (64 * MAX_LIMBS * 1000) / 29897 + 1;
// The plan rounds that up by less than 2^(I+1) <= 2 MAX_WANTED / LEAF_CHUNKS, and to even.
constexpr size_t MAX_TREE_CHUNKS = MAX_WANTED + 2 * (MAX_WANTED / LEAF_CHUNKS) + 2;
constexpr size_t MAX_LEAF = 2 * LEAF_CHUNKS + 2;
constexpr int MAX_LEVELS = 24;
// P_(I-1) < 10^(9 N / 2) fits N / 4 limbs.
constexpr size_t MAX_DIVISOR_LIMBS = MAX_TREE_CHUNKS / 4 + 1;
constexpr size_t POWER_LIMBS =
    MAX_TREE_CHUNKS / 2 + ten_power_limbs(9 * MAX_LEAF) + 2 * MAX_DIVISOR_LIMBS;
constexpr size_t INVERSE_LIMBS = MAX_TREE_CHUNKS / 2 + 2 * MAX_LEVELS;
// A thread's: a quotient and a remainder and the division's scratch, or a reciprocal's, or a
// leaf with the limbs that its sweeps write above it.
constexpr size_t THREAD_SCRATCH =
    std::max({2 * MAX_DIVISOR_LIMBS + 1 + barrett_scratch(MAX_DIVISOR_LIMBS),
              reciprocal_scratch(MAX_DIVISOR_LIMBS), MAX_LEAF / 2 + LIMB_PAD,
              ten_power_scratch(9 * MAX_LEAF), multiply_scratch(MAX_DIVISOR_LIMBS)});

struct RadixMemory {
    alignas(64) uint64_t tree[MAX_TREE_CHUNKS / 2 + LIMB_PAD];
    alignas(64) uint64_t powers[POWER_LIMBS];
    alignas(64) uint64_t inverses[INVERSE_LIMBS];
    alignas(64) uint32_t chunks[MAX_TREE_CHUNKS];
    alignas(64) uint64_t scratch[THREAD_SCRATCH];  // the calling thread's
};

RadixMemory radix_memory;

struct Plan {
    int levels;
    size_t leaf;    // chunks of a leaf, even
    size_t chunks;  // leaf << levels
    const uint64_t* power[MAX_LEVELS];
    size_t power_limbs[MAX_LEVELS];
    uint64_t* inverse[MAX_LEVELS];
};

Plan plan;

Plan plan_for(size_t wanted) {
    Plan p{};
    while ((wanted >> (p.levels + 1)) >= LEAF_CHUNKS) ++p.levels;
    const size_t per_leaf = (wanted + (size_t{1} << p.levels) - 1) >> p.levels;
    p.leaf = per_leaf + per_leaf % 2;
    p.chunks = p.leaf << p.levels;
    assert(p.levels < MAX_LEVELS && p.leaf <= MAX_LEAF && p.chunks <= MAX_TREE_CHUNKS);
    return p;
}

void make_powers(Plan& p, uint64_t* scratch) {
    if (p.levels == 0) return;
    uint64_t* at = radix_memory.powers;
    uint64_t* inverse = radix_memory.inverses;
    const auto e = static_cast<uint32_t>(9 * p.leaf);
    size_t k = ten_power(at, e, scratch);
    for (int i = 0;; ++i) {
        p.power[i] = at;
        p.power_limbs[i] = k;
        p.inverse[i] = inverse;
        inverse += k + 2;
        if (i + 1 == p.levels) break;
        uint64_t* next = at + k;
        square(next, at, k, scratch);
        k = trimmed(next, 2 * k);
        at = next;
    }
    assert(at + k <= radix_memory.powers + POWER_LIMBS &&
           inverse <= radix_memory.inverses + INVERSE_LIMBS);
}

// Task t < levels: the reciprocal of P_(levels - 1 - t). Then the pieces in heap order: piece h
// has the pieces 2h + 1 and 2h + 2 under it; at depth d < levels it is split by P_(levels-1-d).
struct Piece {
    int level;  // -1 for a leaf
    size_t first_chunk;
};

Piece piece_of(uint32_t h) {
    const int depth = std::bit_width(h + 1) - 1;
    const size_t place = h + 1 - (size_t{1} << depth);
    const int level = plan.levels - 1 - depth;
    const size_t width = level >= 0 ? 2 * plan.leaf << level : plan.leaf;
    return {level, place * width};
}

uint32_t first_piece_task() { return static_cast<uint32_t>(plan.levels); }
team::Progress& split_slot(uint32_t task) { return working_memory.progress[2 * task]; }
team::Progress& inverse_slot(uint32_t task) { return working_memory.progress[2 * task + 1]; }

void make_inverse(int level, uint64_t* scratch) {
    reciprocal(plan.inverse[level], plan.power[level], plan.power_limbs[level], scratch);
    const uint32_t first = (uint32_t{1} << (plan.levels - 1 - level)) - 1;
    for (uint32_t h = first; h < 2 * first + 1; ++h) {
        team::publish(inverse_slot(first_piece_task() + h), 0);
    }
}

void split(const Piece& piece, uint32_t h, uint64_t* scratch) {
    const int i = piece.level;
    const size_t k = plan.power_limbs[i];
    const size_t half = (plan.leaf / 2) << i;  // limbs of each piece it leaves
    uint64_t* v = radix_memory.tree + piece.first_chunk / 2;
    const size_t vn = trimmed(v, 2 * half);
    uint64_t* q = scratch;
    uint64_t* r = q + k + 1;
    divide_barrett(q, r, v, vn, plan.power[i], k, plan.inverse[i], r + k);
    assert(k <= half && trimmed(q, k + 1) <= half);
    std::copy(r, r + k, v);
    std::fill(v + k, v + half, 0);
    const size_t qn = std::min(k + 1, half);
    std::copy(q, q + qn, v + half);
    std::fill(v + half + qn, v + 2 * half, 0);
    team::publish(split_slot(first_piece_task() + 2 * h + 1), 0);
    team::publish(split_slot(first_piece_task() + 2 * h + 2), 0);
}

void take_leaf(const Piece& piece, uint64_t* scratch) {
    const size_t limbs = plan.leaf / 2;
    std::copy_n(radix_memory.tree + piece.first_chunk / 2, limbs, scratch);
    std::fill(scratch + limbs, scratch + limbs + LIMB_PAD, 0);
    uint32_t* out = radix_memory.chunks + piece.first_chunk;
    size_t n = trimmed(scratch, limbs);
    size_t stored = 0;
    constexpr uint32_t CHUNK = 1000000000u;
    while (n > 0) {
        u128 digits[CHOP_STAGES];
        chop_sweep(scratch, n, digits);
        n = trimmed(scratch, n);
        for (const u128 d : digits) {
            const auto high = static_cast<uint64_t>(d / CHUNK);
            const uint32_t three[3] = {static_cast<uint32_t>(d % CHUNK),
                                       static_cast<uint32_t>(high % CHUNK),
                                       static_cast<uint32_t>(high / CHUNK)};
            for (const uint32_t c : three) {
                assert(stored < plan.leaf || c == 0);
                if (stored < plan.leaf) out[stored++] = c;
            }
        }
    }
    std::fill(out + stored, out + plan.leaf, 0);
}

void run_task(void*, uint32_t task, void* memory) {
    auto* scratch = static_cast<uint64_t*>(memory);
    if (task < first_piece_task()) {
        make_inverse(plan.levels - 1 - static_cast<int>(task), scratch);
        return;
    }
    const uint32_t h = task - first_piece_task();
    const Piece piece = piece_of(h);
    if (h != 0) team::wait_until(split_slot(task), 0);
    if (piece.level < 0) {
        take_leaf(piece, scratch);
        return;
    }
    team::wait_until(inverse_slot(task), 0);
    split(piece, h, scratch);
}

}  // namespace

Digits convert_by_halves(const uint64_t* value, size_t used) {
    assert(used <= MAX_LIMBS);
    const size_t top = trimmed(value, used);
    const size_t bits =
        top == 0 ? 0 : 64 * top - static_cast<size_t>(std::countl_zero(value[top - 1]));
    plan = plan_for(bits * 1000 / 29897 + 1);
    uint64_t* tree = radix_memory.tree;
    assert(top <= plan.chunks / 2);
    std::copy(value, value + top, tree);
    std::fill(tree + top, tree + plan.chunks / 2, 0);
    make_powers(plan, radix_memory.scratch);
    const uint32_t pieces = (uint32_t{2} << plan.levels) - 1;
    const uint32_t tasks = first_piece_task() + pieces;
    assert(2 * size_t{tasks} <= MAX_TASKS);
    for (uint32_t t = 0; t < 2 * tasks; ++t) team::reset(working_memory.progress[t]);
    team::run({tasks, nullptr, nullptr, run_task, nullptr, THREAD_SCRATCH * sizeof(uint64_t),
               radix_memory.scratch});
    return {radix_memory.chunks, plan.chunks};
}

}  // namespace fast

uint16_t radix_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    using namespace fast;
    const uint16_t g = GOOGOLLEN;
    uint64_t* limbs = working_memory.value;
    const size_t whole = limbs_for(n);
    assert(whole <= MAX_LIMBS);
    words_to_limbs(limbs, value + (g - n), n);
    std::memset(value + (g - n), 0, size_t{n} * sizeof(uint32_t));
    // The division loop trims at most two zero words from its used length at a time.
    assert(2 * trimmed(limbs, whole) + 2 >= n);
    const Digits digits = convert_by_halves(limbs, whole);
    // The top chunk is the highest one that is not 0, or the lowest when the value was 0.
    size_t top = digits.count;
    while (top > 1 && digits.chunks[top - 1] == 0) --top;
    assert(top <= count);
    for (size_t i = 0; i < top; ++i) chunks[count - 1 - i] = digits.chunks[i];
    return static_cast<uint16_t>(count - top);
}
