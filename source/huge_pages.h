#pragma once

#include <cstddef>

namespace declsift::source {

// The huge page of x86-64 and of most other 64-bit systems.
inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Asks the kernel to back the huge pages that lie whole within
// [start, start + size) with huge pages when they are first touched: one
// page fault for each 2 MB instead of one for each 4 kB. Only a hint, and
// one that never changes what the memory holds: where huge pages are
// disabled or none is free, the memory stays in small pages.
void adviseHugePages(void* start, std::size_t size);

}  // namespace declsift::source
