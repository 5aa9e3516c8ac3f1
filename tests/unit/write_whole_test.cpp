// The programs' one write path over a pipe that its other end made
// non-blocking: every piece arrives whole and in order however slowly the
// reader takes it, and a reader that goes away ends the write with EPIPE
// instead of a wait without end.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "batch/write_whole.h"

namespace declsift::batch {
namespace {

struct NonBlockingPipe {
  int readEnd = -1;
  int writeEnd = -1;

  NonBlockingPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    readEnd = ends[0];
    writeEnd = ends[1];
    ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) | O_NONBLOCK);
  }
  ~NonBlockingPipe() {
    if (readEnd >= 0) ::close(readEnd);
    if (writeEnd >= 0) ::close(writeEnd);
  }
};

// Reads everything, a small piece at a time with pauses, so that the
// pipe's buffer is full for most of the write.
std::string readSlowly(int fd) {
  std::string taken;
  char piece[4096];
  for (;;) {
    const ssize_t count = ::read(fd, piece, sizeof piece);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return taken;
    taken.append(piece, static_cast<std::size_t>(count));
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

std::string textOf(std::size_t size, char first) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + i % 23);
  return text;
}

TEST(WriteWhole, ANonBlockingPipeTakesEveryPieceWholeFromASlowReader) {
  // Larger than the pipe's buffer, in pieces of which one is empty and one
  // ends inside the buffer's size, as a batch line's three pieces can be.
  const std::string document = textOf(1 << 20, 'a');
  const std::string prefix = textOf(70000, 'A');
  NonBlockingPipe pipe;
  ASSERT_GE(pipe.writeEnd, 0);
  std::string received;
  std::thread reader([&] { received = readSlowly(pipe.readEnd); });
  const int error = writeWhole(pipe.writeEnd, {std::string_view(prefix), std::string_view(),
                                               std::string_view(document), "\n"});
  ::close(pipe.writeEnd);
  pipe.writeEnd = -1;
  reader.join();
  EXPECT_EQ(error, 0);
  ASSERT_EQ(received.size(), prefix.size() + document.size() + 1);
  EXPECT_TRUE(received == prefix + document + "\n");
}

TEST(WriteWhole, AReaderThatGoesAwayEndsTheWaitWithBrokenPipe) {
  NonBlockingPipe pipe;
  ASSERT_GE(pipe.writeEnd, 0);
  const std::string document = textOf(1 << 20, 'a');
  int error = 0;
  // SIGPIPE is held back on the writing thread and taken back after, so
  // that the write reports EPIPE and the test process goes on.
  std::thread writer([&] {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    error = writeWhole(pipe.writeEnd, {std::string_view(document)});
    const timespec noWait = {0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  });
  // The writer fills the buffer and then waits for room that never comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  char piece[1000];
  ASSERT_GT(::read(pipe.readEnd, piece, sizeof piece), 0);
  ::close(pipe.readEnd);
  pipe.readEnd = -1;
  writer.join();
  EXPECT_EQ(error, EPIPE);
}

}  // namespace
}  // namespace declsift::batch
