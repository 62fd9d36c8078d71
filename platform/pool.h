// Conventional memory: a bounded pool handed out in 16-byte paragraphs, the way DOS hands it out.
// At start the program's own block, at the first segment, holds the whole pool; a request the
// pool cannot satisfy is refused; a freed block merges with free neighbours. Blocks are found
// first fit, as DOS finds them by default.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace platform {

class ParagraphPool {
public:
    // paragraphs: the pool's size; first: the segment of its first paragraph (the PSP).
    ParagraphPool(uint32_t paragraphs, Segment first);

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

    uint32_t paragraphs_;
    Segment first_;
    std::unique_ptr<uint8_t[]> memory_;
    std::vector<Block> blocks_;  // in address order, covering the whole pool
};

}  // namespace platform
