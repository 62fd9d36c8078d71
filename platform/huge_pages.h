// Huge pages for a large static block: where the system has them, a block that a run fills in
// good part is mapped one huge page at a time, with one fault and one clearing of the whole page
// in place of one fault for every page that the run touches. Worth it where the run touches
// some tens of the small pages of a huge page's extent at least: on the machine of bench/ a
// fault costs some 1.5 us, a huge page's 30 to 70.
#pragma once

#include <cstddef>

namespace platform {

// What x86-64 and arm64 with 4 KiB pages map with one entry. A block to be backed by huge
// pages is aligned to it and a whole number of them long (alignas on its type), so that its
// extents are its own; the system uses a huge page only for a whole aligned extent.
inline constexpr size_t HUGE_PAGE = size_t{2} << 20;

// Asks for huge pages for the block from its first touch on; pages already touched stay as
// they are. Where the system has no huge pages, or refuses, nothing changes.
void prefer_huge_pages(void* block, size_t bytes);

}  // namespace platform
