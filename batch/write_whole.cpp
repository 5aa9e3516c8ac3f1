#include "batch/write_whole.h"

#include <cerrno>
#include <unistd.h>

namespace declsift::batch {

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
    if (written <= 0) return written < 0 ? errno : EIO;
    skipWritten(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace declsift::batch
