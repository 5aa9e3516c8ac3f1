// A read that can be stopped waits for a FIFO's writer as it reads, not in
// open(), and gives the wait up when its check says so; what it reads is
// what the plain read gets, and a file that never waits is read whole
// whatever the check says.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "scratch_tree.h"
#include "source/read_file.h"

namespace declsift::source {
namespace {

using namespace std::chrono_literals;

// Longer than a wait between two looks at the stop check, so that a read
// that waits asks it on the way.
constexpr auto kPause = 3 * kStopCheckInterval;

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
    ASSERT_GT(count, 0);
    done += static_cast<std::size_t>(count);
  }
}

// A writer of the FIFO that comes after a pause and writes each piece after
// another pause.
void writeLate(const std::string& fifo, std::vector<std::string> pieces) {
  std::this_thread::sleep_for(kPause);
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const std::string& piece : pieces) {
    writeAll(fd, piece);
    std::this_thread::sleep_for(kPause);
  }
  ::close(fd);
}

// The read, on a thread of its own: one that still waits after a minute
// fails the test, and a writer that comes and goes lets it end.
FileContents readWithin(const std::string& path, const StopCheck& stop) {
  auto reading = std::async(std::launch::async,
                            [&] { return readWholeFile(path, Opening::kAsNamed, stop); });
  if (reading.wait_for(60s) != std::future_status::ready) {
    ADD_FAILURE() << "the read of " << path << " did not end";
    ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  }
  return reading.get();
}

TEST(ReadFile, FifoWithALateWriterReadsTheSameWithAndWithoutAStopCheck) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"pieces after pauses", {"package p\n", "func F() {}\n", std::string(200000, 'x')}},
      {"a writer that writes nothing", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::string expected;
    for (const std::string& piece : test.pieces) expected += piece;
    for (bool checked : {false, true}) {
      ScratchTree tree;
      const std::string fifo = tree.path("f.go");
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      std::thread writer(writeLate, fifo, test.pieces);
      std::atomic<int> asked = 0;
      StopCheck stop;
      if (checked) {
        stop = [&] {
          ++asked;
          return false;
        };
      }
      const FileContents file = readWithin(fifo, stop);
      writer.join();
      ASSERT_TRUE(file.ok) << file.failure;
      EXPECT_EQ(file.bytes(), expected);
      // Only a read that waits as it reads asks the check while the writer
      // is away; one that waits in open() never does.
      if (checked) {
        EXPECT_GT(asked.load(), 0);
      }
    }
  }
}

TEST(ReadFile, FifoWithoutAWriterIsGivenUpWhenTheCheckSaysSo) {
  ScratchTree tree;
  const std::string fifo = tree.path("f.go");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<int> asked = 0;
  const FileContents file = readWithin(fifo, [&] { return ++asked == 3; });
  EXPECT_FALSE(file.ok);
  EXPECT_EQ(file.errorNumber, EINTR);
  EXPECT_EQ(file.failure, "read " + fifo + ": interrupted system call");
  EXPECT_EQ(asked.load(), 3);
}

// A regular file or a directory never waits, so a check that would give up
// any wait is never asked.
TEST(ReadFile, FilesThatNeverWaitIgnoreTheCheck) {
  ScratchTree tree;
  const std::string text(300000, 'y');
  tree.file("a.go", text);
  tree.directory("d");
  bool asked = false;
  const StopCheck stop = [&] { return asked = true; };

  const FileContents file = readWholeFile(tree.path("a.go"), Opening::kAsNamed, stop);
  ASSERT_TRUE(file.ok) << file.failure;
  EXPECT_EQ(file.bytes(), text);
  const FileContents folder = readWholeFile(tree.path("d"), Opening::kAsNamed, stop);
  EXPECT_EQ(folder.failure, readWholeFile(tree.path("d")).failure);
  EXPECT_EQ(folder.errorNumber, EISDIR);
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace declsift::source
