#include "batch/malloc_arenas.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "source/huge_pages.h"
#include "source/thread_with_stack.h"

namespace declsift::batch {
namespace {

constexpr std::size_t kTopPadBytes = std::size_t{16} << 20;
// From this size on, the fresh heap that a file's parse touches is worth
// taking in huge pages.
constexpr std::size_t kLargeFileBytes = std::size_t{4} << 20;
// The largest mmap threshold that glibc takes on a 64-bit system.
constexpr int kLargestHeapBlockBytes = 32 << 20;
// M_TOP_PAD takes an int.
constexpr std::size_t kLargestTopPadBytes = std::size_t{1} << 30;
// The mmap threshold that fixMmapThreshold sets, and whether it has.
constexpr std::size_t kMappedBlockBytes = std::size_t{4} << 20;
std::atomic<bool> mmapThresholdFixed{false};
// What growThreadHeapAhead readies: several times a worker's own need over
// the Go tree (1 to 2 MB), within the 64 MB that glibc reserves for each
// thread's heap.
constexpr std::size_t kHeapAheadBytes = std::size_t{16} << 20;

// Grows the main arena's heap by its top pad at once, and advises what it
// grew by into huge pages while nothing has touched it yet.
void growHeapInHugePages() {
  auto* before = static_cast<char*>(::sbrk(0));
  // Allocated for real: a compiler may drop a malloc whose block nothing uses.
  void* volatile block = ::malloc(std::size_t{1} << 20);
  ::free(block);
  auto* after = static_cast<char*>(::sbrk(0));
  // When the heap could not grow, malloc mapped the block instead.
  if (after > before) source::adviseHugePages(before, static_cast<std::size_t>(after - before));
}

}  // namespace

void boundMallocArenas() {
  const std::size_t limit = source::addressSpaceLimit();
  if (limit == SIZE_MAX) return;
  constexpr std::size_t kArenaBytes = std::size_t{64} << 20;
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::max<std::size_t>(1, limit / 8 / kArenaBytes)));
}

void shareOneGrowingArena(std::size_t fileBytes) {
  ::mallopt(M_ARENA_MAX, 1);
  if (source::memoryLimit() != SIZE_MAX) return;
  if (fileBytes < kLargeFileBytes) {
    ::mallopt(M_TOP_PAD, static_cast<int>(kTopPadBytes));
    return;
  }
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlockBytes);
  // The parse of ordinary Go code takes 1.1 to 1.4 bytes of heap per input
  // byte, the document included. A file dense with declarations takes
  // more, and the heap then grows on in 4 kB pages, as it did before.
  const std::size_t pad = 2 * std::min(fileBytes, kLargestTopPadBytes / 2);
  ::mallopt(M_TOP_PAD, static_cast<int>(std::max(pad, kTopPadBytes)));
  growHeapInHugePages();
}

void fixMmapThreshold() {
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlockBytes));
  mmapThresholdFixed.store(true, std::memory_order_relaxed);
}

void growThreadHeapAhead() {
  if (!mmapThresholdFixed.load(std::memory_order_relaxed)) return;
  if (source::memoryLimit() != SIZE_MAX) return;
  // Blocks a page short of the threshold come from the heap, each growing
  // it with one call; all are held at once, so that the heap grows by all
  // of them. Volatile: a compiler may drop a malloc whose block nothing
  // uses.
  constexpr std::size_t kBlockBytes = kMappedBlockBytes - 4096;
  void* volatile blocks[kHeapAheadBytes / kMappedBlockBytes];
  for (void* volatile& block : blocks) block = ::malloc(kBlockBytes);
  for (void* block : blocks) ::free(block);
}

}  // namespace declsift::batch
