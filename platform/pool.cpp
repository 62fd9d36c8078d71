/*
 * Serves requests from a list of blocks kept in address order, each starting where the one before
 * ends, by splitting, merging and shifting the borders between them. A segment counts as a block
 * only when find matches it to the start of an allocated one; release and resize both depend on
 * that lookup. Since no block is ever empty and free neighbours are joined at once, starts are
 * unique and each free block is a whole free run.
 */
#include "platform/pool.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

namespace platform {

ParagraphPool::ParagraphPool(uint32_t paragraphs, Segment first)
    : paragraphs_(paragraphs),
      first_(first),
      memory_(static_cast<uint8_t*>(std::malloc(size_t{paragraphs} * PARAGRAPH))) {
    // Keeps every paragraph's segment within 16 bits: with first at 0x1000 the pool may hold up to
    // 0xF000 paragraphs.
    assert(paragraphs >= 1 && uint32_t{first} + paragraphs <= 0x10000);
    if (memory_ == nullptr) {
        memory_ = reserve_.data();
        paragraphs_ = std::min(paragraphs, RESERVE);
    }
    // Nothing is free yet, so allocate refuses every request until this block is shrunk or
    // released.
    blocks_[0] = {0, paragraphs_, false};
#if !defined(NDEBUG)
    // Fresh memory may hold anything; in builds that check, a pattern makes a missing clear
    // visible. The program as released clears what it uses and leaves the rest untouched, so
    // that memory it never uses is never mapped.
    std::memset(memory_, 0xA5, size_t{paragraphs_} * PARAGRAPH);
#endif
}

ParagraphPool::~ParagraphPool() {
    if (memory_ != reserve_.data()) std::free(memory_);
}

// `paragraphs` must lie strictly between 0 and the block's size, or one half would be empty. The
// second half is marked free; the first keeps its flag.
bool ParagraphPool::split(size_t i, uint32_t paragraphs) {
    if (count_ == blocks_.size()) return false;
    std::copy_backward(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                       blocks_.begin() + static_cast<std::ptrdiff_t>(count_),
                       blocks_.begin() + static_cast<std::ptrdiff_t>(count_) + 1);
    ++count_;
    // Computed before block i is cut, as it needs the old size: start 10, size 50, split at 20
    // gives 10/20 and 30/30.
    blocks_[i + 1] = {blocks_[i].start + paragraphs, blocks_[i].size - paragraphs, true};
    blocks_[i].size = paragraphs;
    return true;
}

void ParagraphPool::erase(size_t i) {
    std::copy(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
              blocks_.begin() + static_cast<std::ptrdiff_t>(count_),
              blocks_.begin() + static_cast<std::ptrdiff_t>(i));
    --count_;
}

int ParagraphPool::find(Segment segment) const {
    if (segment < first_) return -1;
    const uint32_t start = segment - first_;
    for (size_t i = 0; i < count_; ++i) {
        if (blocks_[i].start == start) return blocks_[i].free ? -1 : static_cast<int>(i);
    }
    return -1;
}

bool ParagraphPool::allocate(uint16_t paragraphs, Segment& segment) {
    // An empty block would share its start with the next one, and find could no longer tell them
    // apart.
    if (paragraphs == 0) return false;
    for (size_t i = 0; i < count_; ++i) {
        const Block& b = blocks_[i];
        if (!b.free || b.size < paragraphs) continue;
        if (b.size > paragraphs && !split(i, paragraphs)) return false;
        blocks_[i].free = false;
        segment = static_cast<Segment>(first_ + blocks_[i].start);
        return true;
    }
    return false;
}

void ParagraphPool::merge_around(size_t i) {
    // The block behind goes first, because erasing it leaves index i valid; joining the one in
    // front removes entry i itself.
    if (i + 1 < count_ && blocks_[i + 1].free) {
        blocks_[i].size += blocks_[i + 1].size;
        erase(i + 1);
    }
    if (i > 0 && blocks_[i - 1].free) {
        blocks_[i - 1].size += blocks_[i].size;
        erase(i);
    }
}

bool ParagraphPool::release(Segment segment) {
    const int i = find(segment);
    if (i < 0) return false;
    blocks_[static_cast<size_t>(i)].free = true;
    merge_around(static_cast<size_t>(i));
    return true;
}

// The block never moves: it grows only into a free run directly behind it, and a refusal leaves
// its size as it was.
bool ParagraphPool::resize(Segment segment, uint16_t paragraphs) {
    const int found = find(segment);
    if (found < 0 || paragraphs == 0) return false;
    const size_t i = static_cast<size_t>(found);
    Block& b = blocks_[i];
    if (paragraphs <= b.size) {
        if (paragraphs < b.size) {
            // The freed end joins a free run behind it, which keeps the count of blocks.
            if (i + 1 < count_ && blocks_[i + 1].free) {
                // Taken before the size changes, since b refers to the same entry. Cutting 50 to
                // 20 moves the free run's start down by 30 and adds 30 to its size.
                const uint32_t freed = b.size - paragraphs;
                blocks_[i].size = paragraphs;
                blocks_[i + 1].start -= freed;
                blocks_[i + 1].size += freed;
                return true;
            }
            if (!split(i, paragraphs)) return false;
        }
        return true;
    }
    const bool next_free = i + 1 < count_ && blocks_[i + 1].free;
    if (!next_free || b.size + blocks_[i + 1].size < paragraphs) return false;
    const uint32_t grow = paragraphs - b.size;
    blocks_[i].size = paragraphs;
    // A run used up exactly is removed rather than left with size 0.
    if (blocks_[i + 1].size == grow) {
        erase(i + 1);
    } else {
        blocks_[i + 1].start += grow;
        blocks_[i + 1].size -= grow;
    }
    return true;
}

// Accepts any paragraph inside the pool, not just the start of a block.
void* ParagraphPool::address(Segment segment) {
    assert(segment >= first_ && uint32_t{segment} - first_ < paragraphs_);
    return memory_ + size_t{static_cast<uint32_t>(segment - first_)} * PARAGRAPH;
}

uint32_t ParagraphPool::allocated_blocks() const {
    uint32_t n = 0;
    for (size_t i = 0; i < count_; ++i) n += blocks_[i].free ? 0 : 1;
    return n;
}

uint32_t ParagraphPool::block_size(Segment segment) const {
    const int i = find(segment);
    return i < 0 ? 0 : blocks_[static_cast<size_t>(i)].size;
}

uint32_t ParagraphPool::largest_free() const {
    uint32_t largest = 0;
    for (size_t i = 0; i < count_; ++i) {
        if (blocks_[i].free && blocks_[i].size > largest) largest = blocks_[i].size;
    }
    return largest;
}

}  // namespace platform
