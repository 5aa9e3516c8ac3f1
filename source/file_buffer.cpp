#include "source/file_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "source/huge_pages.h"

namespace declsift::source {
namespace {

std::size_t roundUp(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

}  // namespace

FileBuffer FileBuffer::allocate(std::size_t size, Source source) {
  if (size == 0) size = 1;
  if (source == Source::Heap) {
    return FileBuffer(new (std::nothrow) char[size], size, Source::Heap, 0);
  }
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // No mapping can be that large: the sums below would wrap around.
  if (size > std::numeric_limits<std::size_t>::max() / 2) return {};
  const std::size_t length = roundUp(size, page);
  // A huge page must start at a multiple of its size: the mapping is made a
  // huge page longer, and what lies outside the aligned part is unmapped
  // again before anything touches it.
  const std::size_t reserved = length + kHugePageSize;
  void* mapped =
      ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return {};
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = roundUp(begin, kHugePageSize);
  if (aligned > begin) ::munmap(mapped, aligned - begin);
  if (const std::uintptr_t after = begin + reserved - (aligned + length); after > 0) {
    ::munmap(reinterpret_cast<void*>(aligned + length), after);
  }
  auto* data = reinterpret_cast<char*>(aligned);
  adviseHugePages(data, length);
  return FileBuffer(data, size, Source::System, length);
}

FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      source_(other.source_),
      mappedSize_(std::exchange(other.mappedSize_, 0)) {}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    source_ = other.source_;
    mappedSize_ = std::exchange(other.mappedSize_, 0);
  }
  return *this;
}

void FileBuffer::reset() {
  if (data_ == nullptr) return;
  if (source_ == Source::System) {
    ::munmap(data_, mappedSize_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
  mappedSize_ = 0;
}

}  // namespace declsift::source
