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

ParagraphPool::ParagraphPool(uint32_t paragraphs, Segment first, uint32_t least)
    : paragraphs_(paragraphs), first_(first), memory_(obtain(paragraphs_, least)) {
    assert(least >= 1 && least <= paragraphs && uint32_t{first} + paragraphs <= 0x10000);
    // The program's own block, from the first paragraph to the last.
    if (room_for_one_more()) blocks_[count_++] = {0, paragraphs_, false};
#if !defined(NDEBUG)
    // Fresh memory may hold anything; in builds that check, a pattern makes a missing clear
    // visible. The program as released clears what it uses and leaves the rest untouched, so
    // that memory it never uses is never mapped.
    if (memory_) std::memset(memory_.get(), 0xA5, size_t{paragraphs_} * PARAGRAPH);
#endif
}

bool ParagraphPool::room_for_one_more() {
    if (count_ < room_) return true;
    const size_t room = room_ == 0 ? 16 : 2 * room_;
    void* grown = std::realloc(blocks_.get(), room * sizeof(Block));
    if (grown == nullptr) return false;
    (void)blocks_.release();
    blocks_.reset(static_cast<Block*>(grown));
    room_ = room;
    return true;
}

void ParagraphPool::insert(size_t index, const Block& block) {
    assert(count_ < room_ && index <= count_);
    std::memmove(&blocks_[index + 1], &blocks_[index], (count_ - index) * sizeof(Block));
    blocks_[index] = block;
    ++count_;
}

void ParagraphPool::erase(size_t index) {
    assert(index < count_);
    std::memmove(&blocks_[index], &blocks_[index + 1], (count_ - index - 1) * sizeof(Block));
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
    if (paragraphs == 0) return false;
    for (size_t i = 0; i < count_; ++i) {
        Block& b = blocks_[i];
        if (!b.free || b.size < paragraphs) continue;
        if (b.size > paragraphs) {
            if (!room_for_one_more()) return false;
            insert(i + 1, Block{blocks_[i].start + paragraphs, blocks_[i].size - paragraphs, true});
        }
        blocks_[i].size = paragraphs;
        blocks_[i].free = false;
        segment = static_cast<Segment>(first_ + blocks_[i].start);
        return true;
    }
    return false;
}

void ParagraphPool::merge_around(size_t i) {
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

bool ParagraphPool::resize(Segment segment, uint16_t paragraphs) {
    const int found = find(segment);
    if (found < 0 || paragraphs == 0) return false;
    const size_t i = static_cast<size_t>(found);
    Block& b = blocks_[i];
    if (paragraphs <= b.size) {
        if (paragraphs < b.size) {
            if (!room_for_one_more()) return false;
            insert(i + 1, Block{blocks_[i].start + paragraphs, blocks_[i].size - paragraphs, true});
            blocks_[i].size = paragraphs;
            merge_around(i + 1);
        }
        return true;
    }
    const bool next_free = i + 1 < count_ && blocks_[i + 1].free;
    if (!next_free || b.size + blocks_[i + 1].size < paragraphs) return false;
    const uint32_t grow = paragraphs - b.size;
    blocks_[i].size = paragraphs;
    if (blocks_[i + 1].size == grow) {
        erase(i + 1);
    } else {
        blocks_[i + 1].start += grow;
        blocks_[i + 1].size -= grow;
    }
    return true;
}

void* ParagraphPool::address(Segment segment) {
    assert(segment >= first_ && uint32_t{segment} - first_ < paragraphs_);
    return memory_.get() + size_t{static_cast<uint32_t>(segment - first_)} * PARAGRAPH;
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
