#include "batch/write_whole.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace declsift::batch {
namespace {

// A descriptor that another process has made non-blocking (its file
// description is shared, so the flag reaches this process too) refuses a
// write while the reader lags; waiting until it takes more keeps the line
// whole where failing would cut it.
int waitUntilWritable(int fd) {
  pollfd wait = {fd, POLLOUT, 0};
  while (::poll(&wait, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

int writeVectors(int fd, iovec* vectors, int count) {
  iovec* next = vectors;
  int remaining = count;
  auto skipWritten = [&](std::size_t written) {
    while (remaining > 0 && written >= next->iov_len) {
      written -= next->iov_len;
      ++next;
      --remaining;
    }
    if (remaining > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + written;
      next->iov_len -= written;
    }
  };
  // Empty leading pieces are passed over, so that a write of nothing left
  // never reaches the descriptor.
  skipWritten(0);
  while (remaining > 0) {
    const ssize_t written = ::writev(fd, next, remaining);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      if (const int error = waitUntilWritable(fd); error != 0) return error;
      continue;
    }
    if (written <= 0) return written < 0 ? errno : EIO;
    skipWritten(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace declsift::batch
