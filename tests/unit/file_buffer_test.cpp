// The memory that files are read into: from the heap below
// FileBuffer::kSystemFrom, from the system with huge pages from there on.
// Both kinds hold every byte of their size, both fail cleanly when memory
// runs out, and a file read into either gives the same bytes.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

#include "address_space.h"
#include "source/file_buffer.h"
#include "source/huge_pages.h"
#include "source/read_file.h"

namespace declsift::source {
namespace {

using Source = FileBuffer::Source;

constexpr std::size_t kHuge = kHugePageSize;

// Bytes that differ from page to page and from one place in a page to the
// next, so that a page mapped twice or not at all shows.
char patternAt(std::size_t i) { return static_cast<char>((i * 7 + i / 4096) & 0xFF); }

std::string patternText(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = patternAt(i);
  return text;
}

TEST(FileBuffer, EitherSourceHoldsEveryByteOfItsSize) {
  const std::size_t sizes[] = {
      1, 4095, 4097, FileBuffer::kSystemFrom - 1, kHuge, kHuge + 4096, 3 * kHuge + 1};
  for (Source source : {Source::Heap, Source::System}) {
    for (std::size_t size : sizes) {
      SCOPED_TRACE(testing::Message()
                   << "source " << static_cast<int>(source) << ", size " << size);
      FileBuffer buffer = FileBuffer::allocate(size, source);
      ASSERT_TRUE(buffer);
      EXPECT_EQ(buffer.size(), size);
      EXPECT_EQ(buffer.source(), source);
      for (std::size_t i = 0; i < size; ++i) buffer.data()[i] = patternAt(i);
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < size; ++i) wrong += buffer.data()[i] != patternAt(i);
      EXPECT_EQ(wrong, 0u);
      // Huge pages can only back a buffer that starts on one.
      if (source == Source::System) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kHuge, 0u);
      }
    }
  }
}

TEST(FileBuffer, LargeSizesComeFromTheSystem) {
  EXPECT_EQ(FileBuffer::allocate(FileBuffer::kSystemFrom - 1).source(), Source::Heap);
  EXPECT_EQ(FileBuffer::allocate(FileBuffer::kSystemFrom).source(), Source::System);
  EXPECT_EQ(FileBuffer::allocate(0).size(), 1u);
}

TEST(FileBuffer, MovingHandsTheMemoryOver) {
  for (Source source : {Source::Heap, Source::System}) {
    FileBuffer first = FileBuffer::allocate(3 * kHuge, source);
    char* memory = first.data();
    FileBuffer second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.data(), memory);
    second = FileBuffer::allocate(10, source);
    EXPECT_NE(second.data(), nullptr);
    second.reset();
    EXPECT_FALSE(second);
    EXPECT_EQ(second.size(), 0u);
  }
}

// Runs in the child: under a limit 4 MB above what it uses, neither source
// can give 16 MB, and both still give a little afterwards.
[[noreturn]] void allocateUnderLimit() {
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = addressSpaceInUse() + (std::size_t{4} << 20);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
  for (Source source : {Source::Heap, Source::System}) {
    if (FileBuffer::allocate(std::size_t{16} << 20, source)) ::_exit(3);
    if (!FileBuffer::allocate(4096, source)) ::_exit(4);
  }
  ::_exit(0);
}

// No system has room for half the address space, and the sums that the
// mapping's alignment takes must not wrap around for the largest size.
TEST(FileBufferDeathTest, RunningOutOfMemoryGivesAnEmptyBuffer) {
  for (std::size_t size : {std::numeric_limits<std::size_t>::max() / 2,
                           std::numeric_limits<std::size_t>::max()}) {
    EXPECT_FALSE(FileBuffer::allocate(size, Source::System));
  }
#ifdef DECLSIFT_NO_MEMORY_LIMITS
  GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit, and its heap "
                  "stops the process on a request larger than it supports";
#endif
  for (std::size_t size : {std::numeric_limits<std::size_t>::max() / 2,
                           std::numeric_limits<std::size_t>::max()}) {
    EXPECT_FALSE(FileBuffer::allocate(size, Source::Heap));
  }
  EXPECT_EXIT(allocateUnderLimit(), testing::ExitedWithCode(0), "");
}

class ReadWholeFileBuffers : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("declsift-file-buffer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = (directory_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path directory_;
};

// Sizes on both sides of the switch and of a huge page: the system's buffer
// must give the bytes that the heap's gives.
TEST_F(ReadWholeFileBuffers, EverySizeReadsAsWritten) {
  const std::size_t sizes[] = {1, FileBuffer::kSystemFrom - 2, FileBuffer::kSystemFrom - 1,
                               FileBuffer::kSystemFrom, 2 * kHuge + 4095};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string bytes = patternText(size);
    const std::string path = write("f" + std::to_string(size) + ".go", bytes);
    FileContents contents = readWholeFile(path);
    ASSERT_TRUE(contents.ok) << contents.failure;
    // The size is the file's, and one byte more is asked for to see its end.
    EXPECT_EQ(contents.buffer.source(), FileBuffer::sourceFor(size + 1));
    EXPECT_TRUE(contents.bytes() == bytes);
  }
}

// A pipe reports no size: its buffer starts small on the heap and, as it
// doubles, moves to the system on the way, the bytes read so far with it.
TEST_F(ReadWholeFileBuffers, AGrowingReadMovesToTheSystem) {
  const std::string bytes = patternText(3 * kHuge + 123);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::thread writer([&] {
    std::size_t written = 0;
    while (written < bytes.size()) {
      ssize_t count = ::write(ends[1], bytes.data() + written, bytes.size() - written);
      if (count <= 0) break;
      written += static_cast<std::size_t>(count);
    }
    ::close(ends[1]);
  });
  FileContents contents = readWholeFile("/dev/fd/" + std::to_string(ends[0]));
  writer.join();
  ::close(ends[0]);
  ASSERT_TRUE(contents.ok) << contents.failure;
  EXPECT_EQ(contents.buffer.source(), Source::System);
  EXPECT_TRUE(contents.bytes() == bytes);
}

}  // namespace
}  // namespace declsift::source
