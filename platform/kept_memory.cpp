/*
 * Serves a request from the first free block that is large enough or can be grown, and maps a new
 * one only when none will do.
 */
#include "platform/kept_memory.h"

#include <sys/mman.h>

namespace platform {

void* KeptMemory::take(size_t bytes) {
    // mmap refuses a length of zero.
    if (bytes == 0) bytes = 1;
    for (unsigned i = 0; i < count_; ++i) {
        Block& b = blocks_[i];
        if (b.taken) continue;
        if (b.bytes < bytes) {
            // Its pages go along with it, mapped as they were, wherever the system puts it.
            void* grown = ::mremap(b.memory, b.bytes, bytes, MREMAP_MAYMOVE);
            // A failed mremap leaves the old block mapped and free, so the search just moves on.
            if (grown == MAP_FAILED) continue;
            b.memory = grown;
            b.bytes = bytes;
        }
        b.taken = true;
        return b.memory;
    }
    if (count_ == MAX_THREADS) return nullptr;
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    blocks_[count_++] = {memory, bytes, true};
    return memory;
}

void KeptMemory::give_back(void* memory) {
    for (unsigned i = 0; i < count_; ++i) {
        // Only the mark changes; the mapping and its size stay for a later take.
        if (blocks_[i].memory == memory) blocks_[i].taken = false;
    }
}

KeptMemory::~KeptMemory() {
    for (unsigned i = 0; i < count_; ++i) ::munmap(blocks_[i].memory, blocks_[i].bytes);
}

}  // namespace platform
