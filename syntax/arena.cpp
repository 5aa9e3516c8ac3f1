#include "syntax/arena.h"

#include <algorithm>

namespace declsift::syntax {
namespace {
constexpr std::size_t kBlockSize = 64 * 1024;
}

void* Arena::allocate(std::size_t size, std::size_t alignment) {
  while (current_ < blocks_.size()) {
    std::size_t start = (used_ + alignment - 1) & ~(alignment - 1);
    if (start + size <= blocks_[current_].size) {
      used_ = start + size;
      return blocks_[current_].data.get() + start;
    }
    ++current_;
    used_ = 0;
  }
  std::size_t blockSize = std::max(kBlockSize, size + alignment);
  blocks_.push_back({std::make_unique<std::byte[]>(blockSize), blockSize});
  current_ = blocks_.size() - 1;
  used_ = size;
  return blocks_.back().data.get();
}

void Arena::rewind(Mark mark) {
  current_ = mark.block;
  used_ = mark.used;
}

}  // namespace declsift::syntax
