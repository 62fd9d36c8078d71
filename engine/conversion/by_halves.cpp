#include "engine/conversion/by_halves.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstring>

#include "core/runvars.h"
#include "engine/conversion/division_sweeps.h"
#include "engine/conversion/ends.h"
#include "engine/googol_limbs.h"
#include "engine/limbs/arrays.h"
#include "engine/limbs/divide.h"
#include "engine/limbs/division_step.h"
#include "engine/limbs/multiply.h"
#include "engine/limbs/powers.h"
#include "engine/threads/team.h"
#include "engine/tuning.h"
#include "engine/working_memory.h"
#include "platform/huge_pages.h"

// The plan. A value below 10^(9N) has N chunks. Take I levels and leaves of c chunks, c even,
// with c 2^I >= N: the value is a piece of c 2^I chunks. A piece of 2c 2^i chunks is split by
// P_i = 10^(9c 2^i) into a high and a low piece of c 2^i chunks each: the quotient and the
// remainder, both below P_i. P_0 is 10^(9c) by squares, P_i = P_(i-1)^2, and each has a
// reciprocal for the divisions by it (divide.h). A piece of c chunks is a leaf: the division
// sweeps (division_sweeps.h) take it apart.
//
// Where the pieces are: 10^18 < 2^64, so a piece of m chunks fits m / 2 limbs (m even), and the
// piece of chunks a to a + m - 1 is kept in limbs a / 2 on, in one array: every split writes
// its two pieces over its own limbs, and no two pieces that are not one inside the other share
// a limb.
//
// The tasks: first the whole value, whose task also makes the powers, one after the other, and
// the reciprocal of the largest; then the reciprocals of the others, the largest first, each
// once its power is made; then the pieces under the whole value, level by level, the leaves
// last. A piece waits for the split that makes it and, if it is split itself, for the
// reciprocal of its divisor. All that a task waits for comes from earlier tasks. The whole
// value and the two pieces under it have the largest products, and little else runs beside
// them: they share their products out (a grid of blocks, each a product of its own, on a board
// of their own), and every thread that waits takes blocks meanwhile.

namespace fast {

namespace {

// Enough chunks for a value of `bits` bits, since 10^9 > 2^29.897.
constexpr size_t chunks_for_bits(size_t bits) { return bits * 1000 / 29897 + 1; }
static_assert(CHUNK_DIGITS == 9, "chunks_for_bits takes 29.897 bits a chunk, as for 10^9");
constexpr size_t MAX_WANTED = chunks_for_bits(64 * MAX_LIMBS);
// The plan rounds that up by less than 2^(I+1) <= 2 MAX_WANTED / LEAF_CHUNKS, and to even.
constexpr size_t MAX_TREE_CHUNKS = MAX_WANTED + 2 * (MAX_WANTED / LEAF_CHUNKS) + 2;
constexpr size_t MAX_LEAF = 2 * LEAF_CHUNKS + 2;
// The levels of the plan for `wanted` chunks: as many as leave leaves of LEAF_CHUNKS or more.
constexpr int levels_for(size_t wanted) {
    int levels = 0;
    while ((wanted >> (levels + 1)) >= LEAF_CHUNKS) ++levels;
    return levels;
}
static_assert(LEAF_CHUNKS >= 1, "a leaf has LEAF_CHUNKS >= 1 chunks");
constexpr int MAX_LEVELS = levels_for(MAX_WANTED) + 1;  // levels of any plan, below this
// P_(I-1) < 10^(9 N / 2) fits N / 4 limbs.
constexpr size_t MAX_DIVISOR_LIMBS = MAX_TREE_CHUNKS / 4 + 1;
constexpr size_t POWER_LIMBS = MAX_TREE_CHUNKS / 2 + MAX_LEVELS * ten_power_limbs(9 * MAX_LEAF);
constexpr size_t INVERSE_LIMBS = MAX_TREE_CHUNKS / 2 + 2 * MAX_LEVELS;
// A thread's: a quotient and a remainder and the division's scratch, or a reciprocal's, or a
// leaf with the limbs that its sweeps write above it.
constexpr size_t THREAD_SCRATCH =
    std::max({2 * MAX_DIVISOR_LIMBS + 1 + barrett_scratch(MAX_DIVISOR_LIMBS),
              block_reciprocal_scratch(MAX_DIVISOR_LIMBS), MAX_LEAF / 2 + LIMB_PAD,
              ten_power_scratch(9 * MAX_LEAF), multiply_scratch(MAX_DIVISOR_LIMBS)});

// Shared products in blocks: a grid of up to SHARE_GRID x SHARE_GRID, from operands of
// SHARED_LIMBS limbs on (the engine's tuning).
constexpr size_t MAX_OPERAND = MAX_DIVISOR_LIMBS + 2;
// Boards: the first split's, and one for each of the two splits under it, whose operands are
// half as long.
constexpr int BOARDS = 3;
constexpr size_t board_operand(int board) { return board == 0 ? MAX_OPERAND : MAX_OPERAND / 2 + 2; }
constexpr size_t board_block(int board) { return board_operand(board) / 2 + 1; }
constexpr size_t board_limbs(int board) { return SHARE_GRID * SHARE_GRID * 2 * board_block(board); }
// The pieces of the plan with the most levels: the whole value and every piece under it.
constexpr size_t MAX_PIECES = (size_t{2} << (MAX_LEVELS - 1)) - 1;

// Huge pages at the larger sizes (tuning.h, HUGE_PAGES_DIGITS).
struct alignas(platform::HUGE_PAGE) RadixMemory {
    alignas(64) uint64_t tree[MAX_TREE_CHUNKS / 2 + LIMB_PAD];
    alignas(64) uint64_t powers[POWER_LIMBS];
    alignas(64) uint64_t inverses[INVERSE_LIMBS];
    alignas(64) uint32_t chunks[MAX_TREE_CHUNKS];
    alignas(64) uint64_t scratch[THREAD_SCRATCH];  // the calling thread's
    alignas(64) uint64_t blocks0[board_limbs(0)];
    alignas(64) uint64_t blocks1[board_limbs(1)];
    alignas(64) uint64_t blocks2[board_limbs(2)];
    // The scratch of the blocks that a split forms itself, beside its own.
    alignas(64) uint64_t poster0[multiply_scratch(board_block(0))];
    alignas(64) uint64_t poster1[multiply_scratch(board_block(1))];
    alignas(64) uint64_t poster2[multiply_scratch(board_block(2))];
};

RadixMemory radix_memory;

struct Plan {
    int levels;
    size_t leaf;    // chunks of a leaf, even
    size_t chunks;  // leaf << levels
    uint64_t* power[MAX_LEVELS];
    size_t power_limbs[MAX_LEVELS];
    uint64_t* inverse[MAX_LEVELS];
    size_t block[MAX_LEVELS];  // quotient limbs of a block of the divisions by P_i
};

Plan plan;

Plan plan_for(size_t wanted) {
    Plan p{};
    p.levels = levels_for(wanted);
    const size_t per_leaf = (wanted + (size_t{1} << p.levels) - 1) >> p.levels;
    p.leaf = per_leaf + per_leaf % 2;
    p.chunks = p.leaf << p.levels;
    assert(p.levels < MAX_LEVELS && p.leaf <= MAX_LEAF && p.chunks <= MAX_TREE_CHUNKS);
    // P_i < 10^(9 leaf 2^i) fits (leaf / 2) 2^i limbs, and the square that makes it is written
    // in full before the zeros on top are dropped; P_0 comes from ten_power.
    uint64_t* at = radix_memory.powers;
    uint64_t* inverse = radix_memory.inverses;
    for (int i = 0; i < p.levels; ++i) {
        const size_t limbs = (p.leaf / 2) << i;
        p.power[i] = at;
        p.inverse[i] = inverse;
        at += std::max(limbs, ten_power_limbs(static_cast<uint32_t>(9 * p.leaf)));
        inverse += limbs + 2;
    }
    assert(at <= radix_memory.powers + POWER_LIMBS &&
           inverse <= radix_memory.inverses + INVERSE_LIMBS);
    return p;
}

// Piece h has the pieces 2h + 1 and 2h + 2 under it; at depth d < levels it is split by
// P_(levels-1-d), at depth levels it is a leaf.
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

// --- waiting, and the boards that the threads share while they wait --------------------------

// Set once a piece is made, a power and a reciprocal; every change to them and to a board is
// an event (team.h), which wakes the threads that wait. Every access but the loads of a spin
// comes after a delay point of team.h.
struct Flags {
    std::atomic<uint8_t> piece[MAX_PIECES];
    std::atomic<uint8_t> power[MAX_LEVELS];
    std::atomic<uint8_t> inverse[MAX_LEVELS];
    team::Events events;
    std::atomic<uint32_t> threads;  // the threads that have come to the job
};

Flags flags;

void signal() { team::signal(flags.events); }

void set(std::atomic<uint8_t>& flag) {
    team::delay_at(team::Point::publish);
    flag.store(1, std::memory_order_release);
    signal();
}

// A board of shared products: its blocks are claimed one by one, through state = batch << 32 |
// next << 16 | count. Every block claimed of a batch is done before the next batch is put up.
struct Board {
    std::atomic<uint64_t> state;
    std::atomic<uint32_t> done;
    const uint64_t* a;
    const uint64_t* b;
    size_t an, bn, grid, piece_a, piece_b;
    uint64_t* blocks;
    size_t block_limbs;        // the room of each block's product
    uint64_t* poster_scratch;  // for the blocks that the split forms itself
};

// Zeros in the image, as the other tables here: no code before main.
constinit Board boards[BOARDS]{};

constexpr uint64_t NEXT = uint64_t{1} << 16;

void set_up_boards() {
    uint64_t* blocks[BOARDS] = {radix_memory.blocks0, radix_memory.blocks1, radix_memory.blocks2};
    uint64_t* posters[BOARDS] = {radix_memory.poster0, radix_memory.poster1, radix_memory.poster2};
    for (int i = 0; i < BOARDS; ++i) {
        boards[i].blocks = blocks[i];
        boards[i].block_limbs = 2 * board_block(i);
        boards[i].poster_scratch = posters[i];
    }
}

// Block i of a board: piece i / grid of a times piece i % grid of b.
struct Block {
    const uint64_t* a;
    size_t la;
    const uint64_t* b;
    size_t lb;
    size_t at;  // its place in the product
};

Block block_of(const Board& board, size_t i) {
    const size_t ia = i / board.grid;
    const size_t ib = i % board.grid;
    const size_t la = std::min(board.piece_a, board.an - ia * board.piece_a);
    const size_t lb = std::min(board.piece_b, board.bn - ib * board.piece_b);
    return {board.a + ia * board.piece_a, la, board.b + ib * board.piece_b, lb,
            ia * board.piece_a + ib * board.piece_b};
}

void run_block(Board& board, size_t i, uint64_t* scratch) {
    const Block k = block_of(board, i);
    uint64_t* out = board.blocks + i * board.block_limbs;
    if (k.la >= k.lb) {
        multiply(out, k.a, k.la, k.b, k.lb, scratch);
    } else {
        multiply(out, k.b, k.lb, k.a, k.la, scratch);
    }
}

// Claims and forms one block of the board, if it has one left; gives whether it did.
bool help(Board& board, uint64_t* scratch) {
    team::delay_at(team::Point::look);
    uint64_t s = board.state.load(std::memory_order_acquire);
    for (;;) {
        const uint64_t count = s & 0xFFFF;
        const uint64_t next = (s >> 16) & 0xFFFF;
        if (next >= count) return false;
        if (board.state.compare_exchange_weak(s, s + NEXT, std::memory_order_acq_rel)) {
            run_block(board, next, scratch);
            team::delay_at(team::Point::publish);
            if (board.done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) signal();
            return true;
        }
    }
}

bool help_any(uint64_t* scratch) {
    bool helped = false;
    for (Board& board : boards) helped = help(board, scratch) || helped;
    return helped;
}

// Waits until the flag is set, taking blocks of the boards meanwhile with the thread's scratch,
// which its task does not use yet.
void wait_for(const std::atomic<uint8_t>& flag, uint64_t* scratch) {
    team::wait_for(
        flags.events, [&] { return flag.load(std::memory_order_acquire) != 0; },
        [&] { return help_any(scratch); });
}

bool worth_sharing(size_t bn) {
    return bn >= SHARED_LIMBS && flags.threads.load(std::memory_order_relaxed) >= 2;
}

// multiply (multiply.h) in a grid of blocks on board B: each block a product of its own, then
// all added into r in their places. Small products, and a job on one thread, are formed at once.
template <int B>
void shared_multiply(uint64_t* r, const uint64_t* a, size_t an, const uint64_t* b, size_t bn,
                     uint64_t* scratch) {
    if (!worth_sharing(bn)) {
        multiply(r, a, an, b, bn, scratch);
        return;
    }
    Board& board = boards[B];
    assert(an <= board_operand(B) && bn <= board_operand(B));
    const uint32_t threads = flags.threads.load(std::memory_order_relaxed);
    const size_t grid = threads >= SHARE_GRID * SHARE_GRID - 3 ? SHARE_GRID : 2;
    board.a = a;
    board.b = b;
    board.an = an;
    board.bn = bn;
    board.grid = grid;
    board.piece_a = (an + grid - 1) / grid;
    board.piece_b = (bn + grid - 1) / grid;
    const uint64_t count = grid * grid;
    board.done.store(0, std::memory_order_relaxed);
    const uint64_t batch = (board.state.load(std::memory_order_relaxed) >> 32) + 1;
    team::delay_at(team::Point::publish);
    board.state.store(batch << 32 | count, std::memory_order_release);
    signal();
    while (help(board, board.poster_scratch)) {
    }
    // The blocks that other threads took.
    team::wait_for(
        flags.events, [&] { return board.done.load(std::memory_order_acquire) == count; },
        [] { return false; });
    std::fill(r, r + an + bn, 0);
    for (size_t i = 0; i < count; ++i) {
        const Block k = block_of(board, i);
        const size_t limbs = k.la + k.lb;
        const uint64_t carry =
            add_n(r + k.at, r + k.at, board.blocks + i * board.block_limbs, limbs);
        [[maybe_unused]] const uint64_t out =
            add_1(r + k.at + limbs, an + bn - k.at - limbs, carry);
        assert(out == 0);
    }
}

// The whole value and the two pieces under it share their products, each on a board of its
// own; the rest form theirs at once.
Multiply product_for(uint32_t h) {
    constexpr Multiply SHARED[BOARDS] = {shared_multiply<0>, shared_multiply<1>,
                                         shared_multiply<2>};
    return h < BOARDS ? SHARED[h] : multiply;
}

// --- the tasks ---------------------------------------------------------------------------------

// P_0 to P_(levels-1), each flagged once made: squares, shared when they are large.
void make_powers(uint64_t* scratch) {
    uint64_t* at = plan.power[0];
    size_t k = ten_power(at, static_cast<uint32_t>(9 * plan.leaf), scratch);
    for (int i = 0;; ++i) {
        plan.power_limbs[i] = k;
        set(flags.power[i]);
        if (i + 1 == plan.levels) return;
        uint64_t* next = plan.power[i + 1];
        if (worth_sharing(k)) {
            shared_multiply<0>(next, at, k, at, k, scratch);
        } else {
            square(next, at, k, scratch);
        }
        k = trimmed(next, 2 * k);
        at = next;
    }
}

// The divisions of a level with few pieces go in two blocks of quotient limbs, which need a
// reciprocal of half the size; with many, in one, whose reciprocal costs more but is shared by
// more divisions.
size_t block_of_level(int level, size_t k) {
    const size_t pieces = size_t{1} << (plan.levels - 1 - level);
    return pieces <= TWO_BLOCK_PIECES ? (k + 2) / 2 : k;
}

void make_inverse(int level, uint64_t* scratch, Multiply product) {
    const size_t k = plan.power_limbs[level];
    plan.block[level] = block_of_level(level, k);
    block_reciprocal(plan.inverse[level], plan.power[level], k, plan.block[level], scratch,
                     product);
    set(flags.inverse[level]);
}

void split(const Piece& piece, uint32_t h, uint64_t* scratch, Multiply product) {
    const int i = piece.level;
    const size_t k = plan.power_limbs[i];
    const size_t half = (plan.leaf / 2) << i;  // limbs of each piece it leaves
    uint64_t* v = radix_memory.tree + piece.first_chunk / 2;
    const size_t vn = trimmed(v, 2 * half);
    uint64_t* q = scratch;
    uint64_t* r = q + k + 1;
    divide_barrett(q, r, v, vn, plan.power[i], k, plan.inverse[i], plan.block[i], r + k, product);
    assert(k <= half && trimmed(q, k + 1) <= half);
    std::copy(r, r + k, v);
    std::fill(v + k, v + half, 0);
    const size_t qn = std::min(k + 1, half);
    std::copy(q, q + qn, v + half);
    std::fill(v + half + qn, v + 2 * half, 0);
    set(flags.piece[2 * h + 1]);
    set(flags.piece[2 * h + 2]);
}

void take_leaf(const Piece& piece, uint64_t* scratch) {
    const size_t limbs = plan.leaf / 2;
    std::copy_n(radix_memory.tree + piece.first_chunk / 2, limbs, scratch);
    std::fill(scratch + limbs, scratch + limbs + LIMB_PAD, 0);
    uint32_t* out = radix_memory.chunks + piece.first_chunk;
    size_t n = trimmed(scratch, limbs);
    size_t stored = 0;
    while (n > 0) {
        u128 digits[CHOP_STAGES];
        chop_sweep(scratch, n, digits);
        n = trimmed(scratch, n);
        for (const u128 d : digits) {
            uint32_t chunks[CHUNKS_PER_DIVISION];
            chunks_of(d, chunks);
            for (const uint32_t c : chunks) {
                assert(stored < plan.leaf || c == 0);
                if (stored < plan.leaf) out[stored++] = c;
            }
        }
    }
    std::fill(out + stored, out + plan.leaf, 0);
}

void arrive(void*, void*) { flags.threads.fetch_add(1, std::memory_order_relaxed); }

// Task 0: the whole value; tasks 1 to levels - 1: the reciprocals of P_(levels-2) down to P_0;
// then the pieces from 1 on.
void run_task(void*, uint32_t task, void* memory) {
    auto* scratch = static_cast<uint64_t*>(memory);
    const auto levels = static_cast<uint32_t>(plan.levels);
    if (task == 0) {
        const Piece whole = piece_of(0);
        if (whole.level < 0) {
            take_leaf(whole, scratch);
            return;
        }
        make_powers(scratch);
        make_inverse(whole.level, scratch, product_for(0));
        split(whole, 0, scratch, product_for(0));
        return;
    }
    if (task < levels) {
        const int level = plan.levels - 1 - static_cast<int>(task);
        wait_for(flags.power[level], scratch);
        make_inverse(level, scratch, multiply);
        return;
    }
    const uint32_t h = task - levels + 1;
    const Piece piece = piece_of(h);
    wait_for(flags.piece[h], scratch);
    if (piece.level < 0) {
        take_leaf(piece, scratch);
        return;
    }
    wait_for(flags.inverse[piece.level], scratch);
    split(piece, h, scratch, product_for(h));
}

}  // namespace

Digits convert_by_halves(const uint64_t* value, size_t used) {
    assert(used <= MAX_LIMBS);
    const size_t top = trimmed(value, used);
    const size_t bits =
        top == 0 ? 0 : 64 * top - static_cast<size_t>(std::countl_zero(value[top - 1]));
    plan = plan_for(chunks_for_bits(bits));
    uint64_t* tree = radix_memory.tree;
    assert(top <= plan.chunks / 2);
    std::copy(value, value + top, tree);
    std::fill(tree + top, tree + plan.chunks / 2, 0);
    set_up_boards();
    const uint32_t pieces = (uint32_t{2} << plan.levels) - 1;
    assert(pieces <= MAX_PIECES);
    for (uint32_t h = 0; h < pieces; ++h) flags.piece[h].store(0, std::memory_order_relaxed);
    for (std::atomic<uint8_t>& f : flags.power) f.store(0, std::memory_order_relaxed);
    for (std::atomic<uint8_t>& f : flags.inverse) f.store(0, std::memory_order_relaxed);
    flags.threads.store(0, std::memory_order_relaxed);
    const uint32_t tasks = static_cast<uint32_t>(std::max(plan.levels, 1)) + pieces - 1;
    team::run({tasks, nullptr, arrive, run_task, nullptr, THREAD_SCRATCH * sizeof(uint64_t),
               radix_memory.scratch,
               threads_for(CHUNK_DIGITS * plan.chunks, CONVERSION_DECIMALS_PER_THREAD)});
    return {radix_memory.chunks, plan.chunks};
}

}  // namespace fast
uint16_t radix_chop(uint16_t count, uint16_t n, GOOGOL value, uint32_t* chunks) {
    using namespace fast;
    if (DIGITS >= HUGE_PAGES_DIGITS)
        platform::prefer_huge_pages(&radix_memory, sizeof radix_memory);
    const size_t whole = take_value(n, value);
    const Digits digits = convert_by_halves(working_memory.value, whole);
    return place_chunks(digits.chunks, digits.count, count, chunks);
}
