// Conventional memory: a bounded pool handed out in 16-byte paragraphs, the way DOS hands it out.
// At start the program's own block, at the first segment, holds the whole pool; a request the
// pool cannot satisfy is refused; a freed block merges with free neighbours. Blocks are found
// first fit, as DOS finds them by default.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/platform.h"

namespace platform {

class ParagraphPool {
public:
    // paragraphs: the pool's size; first: the segment of its first paragraph (the PSP). When the
    // system cannot give that much memory the pool holds `least` paragraphs instead, and none
    // (size() is 0) when even that cannot be had.
    ParagraphPool(uint32_t paragraphs, Segment first, uint32_t least);
    ParagraphPool(uint32_t paragraphs, Segment first)
        : ParagraphPool(paragraphs, first, paragraphs) {}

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
    // The block list's room for one block more, or false when the system gives none.
    bool room_for_one_more();
    void insert(size_t index, const Block& block);
    void erase(size_t index);

    // The pool's memory and its list of blocks come from malloc, whose refusal is an answer.
    struct Free {
        void operator()(void* memory) const { std::free(memory); }
    };

    uint32_t paragraphs_;
    Segment first_;
    std::unique_ptr<uint8_t[], Free> memory_;
    // In address order, covering the whole pool.
    std::unique_ptr<Block[], Free> blocks_;
    size_t count_ = 0;
    size_t room_ = 0;
};

}  // namespace platform
