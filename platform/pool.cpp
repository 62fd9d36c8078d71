/*
 * Hands out one malloc'd area in paragraphs, tracked by a list of blocks in address order. Each
 * block starts where the one before it ends, and no two free blocks are neighbours; allocation and
 * shrinking split blocks, release merges them, and growing takes from the free block behind. A
 * segment is the first segment plus the block's start, and find turns it back into a list index.
 * Inserting or erasing shifts the list, so indexes and references do not outlive such a change.
 */
#include "platform/pool.h"

#include <cassert>
#include <cstring>

namespace platform {

namespace {

// The pool's memory, of `paragraphs` or else of `least` paragraphs; `paragraphs` becomes the
// size obtained, 0 when neither could be had.
uint8_t* obtain(uint32_t& paragraphs, uint32_t least) {
    for (const uint32_t size : {paragraphs, least}) {
        if (void* memory = std::malloc(size_t{size} * PARAGRAPH)) {
            paragraphs = size;
            return static_cast<uint8_t*>(memory);
        }
    }
    paragraphs = 0;
    return nullptr;
}

}  // namespace

// obtain rewrites paragraphs_ with the size it got, so that member must be initialised before
// memory_, and blocks_ after both.
ParagraphPool::ParagraphPool(uint32_t paragraphs, Segment first, uint32_t least)
    : paragraphs_(paragraphs),
      first_(first),
      memory_(obtain(paragraphs_, least)),
      blocks_{{0, paragraphs_, false}} {
    // The upper bound lets every paragraph of the pool be named by a 16-bit segment.
    assert(least >= 1 && least <= paragraphs && uint32_t{first} + paragraphs <= 0x10000);
#if !defined(NDEBUG)
    // Fresh memory may hold anything; in builds that check, a pattern makes a missing clear
    // visible. The program as released clears what it uses and leaves the rest untouched, so
    // that memory it never uses is never mapped.
    if (memory_) std::memset(memory_.get(), 0xA5, size_t{paragraphs_} * PARAGRAPH);
#endif
}

// Only the exact start of an allocated block matches; a free block or a segment inside a block
// gives -1.
int ParagraphPool::find(Segment segment) const {
    if (segment < first_) return -1;
    const uint32_t start = segment - first_;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        if (blocks_[i].start == start) return blocks_[i].free ? -1 : static_cast<int>(i);
    }
    return -1;
}

bool ParagraphPool::allocate(uint16_t paragraphs, Segment& segment) {
    // An empty block would share its start with the next one, and find could not tell them apart.
    if (paragraphs == 0) return false;
    for (size_t i = 0; i < blocks_.size(); ++i) {
        Block& b = blocks_[i];
        if (!b.free || b.size < paragraphs) continue;
        if (b.size > paragraphs) {
            // Taking 40 paragraphs from a free block at 16 of size 100 leaves a free block at 56
            // of size 60.
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                           Block{b.start + paragraphs, b.size - paragraphs, true});
        }
        // The insertion may have moved the list's storage, so the block is reached by index again
        // and not through b.
        blocks_[i].size = paragraphs;
        blocks_[i].free = false;
        segment = static_cast<Segment>(first_ + blocks_[i].start);
        return true;
    }
    return false;
}

// Expects block i to be free already. The following block is merged first, because merging into
// the preceding one removes entry i.
void ParagraphPool::merge_around(size_t i) {
    if (i + 1 < blocks_.size() && blocks_[i + 1].free) {
        blocks_[i].size += blocks_[i + 1].size;
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    if (i > 0 && blocks_[i - 1].free) {
        blocks_[i - 1].size += blocks_[i].size;
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool ParagraphPool::release(Segment segment) {
    const int i = find(segment);
    if (i < 0) return false;
    blocks_[static_cast<size_t>(i)].free = true;
    merge_around(static_cast<size_t>(i));
    return true;
}

bool ParagraphPool::resize(Segment segment, uint16_t paragraphs) {
    const int found = find(segment);
    if (found < 0 || paragraphs == 0) return false;
    const size_t i = static_cast<size_t>(found);
    Block& b = blocks_[i];
    if (paragraphs <= b.size) {
        if (paragraphs < b.size) {
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                           Block{b.start + paragraphs, b.size - paragraphs, true});
            blocks_[i].size = paragraphs;
            // The cut-off piece may touch a free block behind it; the block in front is still
            // allocated, so only that side can merge.
            merge_around(i + 1);
        }
        return true;
    }
    const bool next_free = i + 1 < blocks_.size() && blocks_[i + 1].free;
    // Growth happens in place or not at all, so a block's address never changes.
    if (!next_free || b.size + blocks_[i + 1].size < paragraphs) return false;
    const uint32_t grow = paragraphs - b.size;
    blocks_[i].size = paragraphs;
    // An exact fit removes the free block, as an empty one must not stay in the list. Otherwise it
    // shrinks from the front: growing 10 to 12 before a free 6 leaves 4, starting 2 later.
    if (blocks_[i + 1].size == grow) {
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
        blocks_[i + 1].start += grow;
        blocks_[i + 1].size -= grow;
    }
    return true;
}

void* ParagraphPool::address(Segment segment) {
    // Any segment within the pool is accepted, not just the start of a block.
    assert(segment >= first_ && uint32_t{segment} - first_ < paragraphs_);
    return memory_.get() + size_t{static_cast<uint32_t>(segment - first_)} * PARAGRAPH;
}

uint32_t ParagraphPool::allocated_blocks() const {
    uint32_t n = 0;
    for (const Block& b : blocks_) n += b.free ? 0 : 1;
    return n;
}

uint32_t ParagraphPool::block_size(Segment segment) const {
    const int i = find(segment);
    return i < 0 ? 0 : blocks_[static_cast<size_t>(i)].size;
}

// Free neighbours are already merged, so the largest single block is also the longest free run.
uint32_t ParagraphPool::largest_free() const {
    uint32_t largest = 0;
    for (const Block& b : blocks_) {
        if (b.free && b.size > largest) largest = b.size;
    }
    return largest;
}

}  // namespace platform
