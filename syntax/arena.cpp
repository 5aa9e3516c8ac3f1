#include "syntax/arena.h"

#include <algorithm>

namespace declsift::syntax {
namespace {
constexpr std::size_t kBlockSize = 64 * 1024;

// Blocks of the standard size that arenas on this thread gave back, for the
// next arena to take before asking malloc. A thread that parses file after
// file, as every worker does, then keeps its blocks: malloc would often
// have returned their pages to the system in between, and each file would
// fault them in anew. Only a few are kept, since most files need one block
// (function bodies are not kept), so that memory held between files stays
// small.
constexpr std::size_t kSpareBlocksKept = 4;
thread_local std::vector<std::unique_ptr<std::byte[]>> spareBlocks;

std::unique_ptr<std::byte[]> newBlock(std::size_t size) {
  if (size == kBlockSize && !spareBlocks.empty()) {
    std::unique_ptr<std::byte[]> block = std::move(spareBlocks.back());
    spareBlocks.pop_back();
    return block;
  }
  // Room to keep the blocks later, reserved here, where running out of
  // memory may throw, rather than in the destructor.
  if (spareBlocks.capacity() < kSpareBlocksKept) spareBlocks.reserve(kSpareBlocksKept);
  // Nothing reads a node's bytes before they are written, so the block
  // need not be zeroed.
  return std::make_unique_for_overwrite<std::byte[]>(size);
}

}  // namespace

Arena::~Arena() {
  for (Block& block : blocks_) {
    if (block.size == kBlockSize && spareBlocks.size() < spareBlocks.capacity()) {
      spareBlocks.push_back(std::move(block.data));
    }
  }
}

// Blocks after the current one are free: a rewind left them. A block starts
// at operator new's alignment, which covers every node.
void* Arena::allocateInNextBlock(std::size_t size) {
  std::size_t next = blocks_.empty() ? 0 : current_ + 1;
  while (next < blocks_.size() && blocks_[next].size < size) ++next;
  if (next == blocks_.size()) {
    std::size_t blockSize = std::max(kBlockSize, size);
    blocks_.push_back({newBlock(blockSize), blockSize});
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
