// Conventional memory: a bounded pool handed out in 16-byte paragraphs, the way DOS hands it out.
// At start the program's own block, at the first segment, holds the whole pool; a request the
// pool cannot satisfy is refused; a freed block merges with free neighbours. Blocks are found
// first fit, as DOS finds them by default.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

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

    // The pool's memory comes from malloc, whose refusal is an answer and never a handler's end
    // of the run.
    struct Free {
        void operator()(uint8_t* memory) const { std::free(memory); }
    };

    uint32_t paragraphs_;
    Segment first_;
    std::unique_ptr<uint8_t[], Free> memory_;
    std::vector<Block> blocks_;  // in address order, covering the whole pool
};

}  // namespace platform
