#include "source/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace declsift::source {

void adviseHugePages(void* start, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
  const std::uintptr_t end = (begin + size) & ~(kHugePageSize - 1);
  if (first >= end) return;
  // A refusal leaves the memory as it was, which is all a hint can promise.
  static_cast<void>(::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE));
}

}  // namespace declsift::source
