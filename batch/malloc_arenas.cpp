#include "batch/malloc_arenas.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>

namespace declsift::batch {
namespace {

// The address-space limit, or RLIM_INFINITY without one.
rlim_t addressSpaceLimit() {
  rlimit limit{};
  return ::getrlimit(RLIMIT_AS, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
}

}  // namespace

void boundMallocArenas() {
  const rlim_t limit = addressSpaceLimit();
  if (limit == RLIM_INFINITY) return;
  constexpr rlim_t kArenaBytes = rlim_t{64} << 20;
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::max<rlim_t>(1, limit / 8 / kArenaBytes)));
}

void shareOneGrowingArena() {
  ::mallopt(M_ARENA_MAX, 1);
  constexpr int kTopPadBytes = 16 << 20;
  if (addressSpaceLimit() == RLIM_INFINITY) ::mallopt(M_TOP_PAD, kTopPadBytes);
}

void fixMmapThreshold() {
  constexpr int kMappedBlockBytes = 4 << 20;
  ::mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
}

}  // namespace declsift::batch
