// Conventional memory: a bounded pool handed out in 16-byte paragraphs, the way DOS hands it out.
// At start the program's own block, at the first segment, holds the whole pool; a request the
// pool cannot satisfy is refused; a freed block merges with free neighbours. Blocks are found
// first fit, as DOS finds them by default.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

class ParagraphPool {
public:
    // paragraphs: the pool's size; first: the segment of its first paragraph (the PSP). When the
    // system cannot give that much memory the pool holds only a PSP's RESERVE paragraphs (or
    // `paragraphs`, if fewer), from memory of its own, so that the program still starts and can
    // say that its first request is refused. Nothing here asks the system for more memory
    // later: the list of blocks is held in place too.
    ParagraphPool(uint32_t paragraphs, Segment first);
    ~ParagraphPool();
    // The reserve lies inside the object.
    ParagraphPool(const ParagraphPool&) = delete;
    ParagraphPool& operator=(const ParagraphPool&) = delete;

    static constexpr uint32_t RESERVE = 256 / PARAGRAPH;
    // The blocks, free or allocated, that the pool can tell apart. DOS's chain of blocks is
    // bounded only by memory; a program holds its PSP, four work buffers and the conversion's
    // chunks, with a free run between any two, and a request that would need one more entry is
    // refused as a request for too much memory is.
    static constexpr size_t MAX_BLOCKS = 64;

    Segment first_segment() const { return first_; }
    bool allocate(uint16_t paragraphs, Segment& segment);
    // Both give false, and change nothing, for a segment that names no allocated block.
    bool release(Segment segment);
    bool resize(Segment segment, uint16_t paragraphs);
    void* address(Segment segment);

    // For tests: the allocated blocks, the size of one, and the largest free run.
    uint32_t allocated_blocks() const;
    uint32_t block_size(Segment segment) const;
    uint32_t largest_free() const;
    uint32_t size() const { return paragraphs_; }

private:
    struct Block {
        uint32_t start;  // paragraph index in the pool
        uint32_t size;   // paragraphs
        bool free;
    };
    int find(Segment segment) const;
    void merge_around(size_t index);
    // Block i becomes blocks i and i + 1, the first of `paragraphs`; false when the list is full.
    bool split(size_t i, uint32_t paragraphs);
    void erase(size_t i);

    uint32_t paragraphs_;
    Segment first_;
    // From malloc, whose refusal is an answer and never a handler's end of the run, or else
    // the reserve.
    uint8_t* memory_;
    alignas(PARAGRAPH) std::array<uint8_t, size_t{RESERVE} * PARAGRAPH> reserve_;
    std::array<Block, MAX_BLOCKS> blocks_;  // in address order, covering the whole pool
    size_t count_ = 1;                      // blocks in blocks_[0, count_)
};

}  // namespace platform
