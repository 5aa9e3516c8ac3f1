#pragma once

#include <cstddef>

namespace declsift::source {

// Memory that a file's bytes are read into. It is not zeroed first: for a
// large file that would cost as much as the read.
//
// A large buffer is taken from the system on its own, aligned and marked
// for huge pages, so that reading 30 MB into it takes some fifteen page
// faults instead of some seven thousand, and it goes back to the system
// whole when it is released. A small one comes from the heap, as most of a
// tree's files do, where a mapping of its own would cost more than it saves.
class FileBuffer {
 public:
  enum class Source {
    Heap,
    System,
  };

  // From this size up, a buffer comes from the system: below it no huge
  // page would fit in it.
  static constexpr std::size_t kSystemFrom = std::size_t{2} << 20;
  static Source sourceFor(std::size_t size) {
    return size >= kSystemFrom ? Source::System : Source::Heap;
  }

  // `size` bytes (at least one) from `source`, or an empty buffer when
  // memory runs out.
  static FileBuffer allocate(std::size_t size, Source source);
  static FileBuffer allocate(std::size_t size) { return allocate(size, sourceFor(size)); }

  FileBuffer() = default;
  FileBuffer(FileBuffer&& other) noexcept;
  FileBuffer& operator=(FileBuffer&& other) noexcept;
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  ~FileBuffer() { reset(); }

  char* data() const { return data_; }
  std::size_t size() const { return size_; }
  Source source() const { return source_; }
  explicit operator bool() const { return data_ != nullptr; }

  // Gives the memory back; the buffer is empty afterwards.
  void reset();

 private:
  FileBuffer(char* data, std::size_t size, Source source, std::size_t mappedSize)
      : data_(data), size_(size), source_(source), mappedSize_(mappedSize) {}

  char* data_ = nullptr;
  std::size_t size_ = 0;
  Source source_ = Source::Heap;
  // The length of the mapping of a buffer from the system.
  std::size_t mappedSize_ = 0;
};

}  // namespace declsift::source
