#include "source/read_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "source/errno_text.h"

namespace declsift::source {
namespace {

FileContents failure(const char* operation, const std::string& path, int number) {
  FileContents result;
  result.failure = operationFailure(operation, path, number);
  result.errorNumber = number;
  return result;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Whether a system call that failed with `number` is made again: one that
// a signal interrupted is, unless the stop check gives the read up.
bool madeAgain(int number, const StopCheck& stop) {
  return number == EINTR && !(stop && stop());
}

int openRetrying(int directory, const char* path, int flags, const StopCheck& stop) {
  for (;;) {
    const int fd = ::openat(directory, path, flags);
    if (fd >= 0) return fd;
    const int number = errno;
    if (!madeAgain(number, stop)) {
      errno = number;
      return -1;
    }
  }
}

// Waits until `fd` has bytes to read or its end, asking `stop` between
// waits: 0 once it is readable, EINTR once the read is given up, or poll's
// own error.
int awaitReadable(int fd, const StopCheck& stop) {
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(kStopCheckInterval.count()));
    if (ready > 0) return 0;
    if (ready < 0 && errno != EINTR) return errno;
    if (stop()) return EINTR;
  }
}

// A file opened as named waits in open() for a FIFO's writer, unless the
// read can be stopped: it then waits as it reads (awaitReadable).
int openFile(const std::string& path, Opening opening, const StopCheck& stop) {
  if (opening.asNamed()) {
    const int flags = O_RDONLY | O_CLOEXEC | (stop ? O_NONBLOCK : 0);
    return openRetrying(AT_FDCWD, path.c_str(), flags, stop);
  }
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  return openRetrying(opening.directory(), path.c_str() + opening.nameStart(), flags, stop);
}

}  // namespace

FileContents readWholeFile(const std::string& path, Opening opening, const StopCheck& stop) {
  const int fd = openFile(path, opening, stop);
  if (fd < 0) return failure("open", path, errno);
  FileDescriptor file(fd);

  // The size is only a hint for the first allocation: the file is read to
  // its end whatever it is, so files that grow or report no size still work.
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (!opening.asNamed()) {
    if (!known) return failure("read", path, errno);
    // A directory fails at the read below, as a named one does.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return failure("open", path, EINVAL);
  }
  // Opened without blocking, a FIFO reads as empty until its writer comes,
  // and a pipe or a terminal refuses a read until it has bytes: each read
  // waits for them first. A regular file or a directory never waits.
  const bool waits = opening.asNamed() && stop &&
                     !(known && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)));
  std::size_t capacity = 64 * 1024;
  if (known && S_ISREG(info.st_mode) && info.st_size > 0) {
    capacity = static_cast<std::size_t>(info.st_size) + 1;
  }

  FileContents result;
  // Empty when memory runs out, which is a read failure like any other.
  result.buffer = FileBuffer::allocate(capacity);
  if (!result.buffer) return failure("read", path, ENOMEM);
  std::size_t used = 0;
  for (;;) {
    if (used == capacity) {
      FileBuffer larger = FileBuffer::allocate(capacity * 2);
      if (!larger) {
        // What was read goes first, so that the failure text has room.
        result.buffer.reset();
        return failure("read", path, ENOMEM);
      }
      std::copy(result.buffer.data(), result.buffer.data() + used, larger.data());
      result.buffer = std::move(larger);
      capacity *= 2;
    }
    if (waits) {
      const int number = awaitReadable(fd, stop);
      if (number != 0) return failure("read", path, number);
    }
    ssize_t count = ::read(fd, result.buffer.data() + used, capacity - used);
    if (count < 0) {
      const int number = errno;
      if ((waits && number == EAGAIN) || madeAgain(number, stop)) continue;
      return failure("read", path, number);
    }
    if (count == 0) break;
    used += static_cast<std::size_t>(count);
  }
  result.size = used;
  result.ok = true;
  return result;
}

}  // namespace declsift::source
