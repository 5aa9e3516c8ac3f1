#include "batch/malloc_arenas.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>

namespace declsift::batch {

void boundMallocArenas() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  constexpr rlim_t kArenaBytes = rlim_t{64} << 20;
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::max<rlim_t>(1, limit.rlim_cur / 8 / kArenaBytes)));
}

void fixMmapThreshold() {
  constexpr int kMappedBlockBytes = 4 << 20;
  ::mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
}

}  // namespace declsift::batch
