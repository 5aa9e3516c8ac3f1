#include "batch/malloc_arenas.h"

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "source/thread_with_stack.h"

namespace declsift::batch {

void boundMallocArenas() {
  const std::size_t limit = source::addressSpaceLimit();
  if (limit == SIZE_MAX) return;
  constexpr std::size_t kArenaBytes = std::size_t{64} << 20;
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::max<std::size_t>(1, limit / 8 / kArenaBytes)));
}

void shareOneGrowingArena() {
  ::mallopt(M_ARENA_MAX, 1);
  constexpr int kTopPadBytes = 16 << 20;
  if (source::addressSpaceLimit() == SIZE_MAX) ::mallopt(M_TOP_PAD, kTopPadBytes);
}

void fixMmapThreshold() {
  constexpr int kMappedBlockBytes = 4 << 20;
  ::mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
}

}  // namespace declsift::batch
