#include "syntax/arena.h"

#include <algorithm>

namespace declsift::syntax {
namespace {
constexpr std::size_t kBlockSize = 64 * 1024;
}

// Blocks after the current one are free: a rewind left them. A block starts
// at operator new's alignment, which covers every node.
void* Arena::allocateInNextBlock(std::size_t size) {
  std::size_t next = blocks_.empty() ? 0 : current_ + 1;
  while (next < blocks_.size() && blocks_[next].size < size) ++next;
  if (next == blocks_.size()) {
    // Nothing reads a node's bytes before they are written, so the block
    // need not be zeroed.
    std::size_t blockSize = std::max(kBlockSize, size);
    blocks_.push_back({std::make_unique_for_overwrite<std::byte[]>(blockSize), blockSize});
  }
  enterBlock(next, size);
  return blocks_[next].data.get();
}

void Arena::enterBlock(std::size_t block, std::size_t used) {
  current_ = block;
  auto start = reinterpret_cast<std::uintptr_t>(blocks_[block].data.get());
  cursor_ = start + used;
  limit_ = start + blocks_[block].size;
}

Arena::Mark Arena::mark() const {
  if (blocks_.empty()) return {0, 0};
  auto start = reinterpret_cast<std::uintptr_t>(blocks_[current_].data.get());
  return {current_, static_cast<std::size_t>(cursor_ - start)};
}

void Arena::rewind(Mark mark) {
  // A mark taken before the first block points at the start of the first.
  if (!blocks_.empty()) enterBlock(mark.block, mark.used);
}

}  // namespace declsift::syntax
