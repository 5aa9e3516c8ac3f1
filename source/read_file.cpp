#include "source/read_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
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

// Not zeroed (see FileContents). Null when memory runs out, which is a read
// failure like any other.
std::unique_ptr<char[]> uninitializedBuffer(std::size_t size) {
  return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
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

}  // namespace

FileContents readWholeFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure("open", path, errno);
  FileDescriptor file(fd);

  // The size is only a hint for the first allocation: the file is read to
  // its end whatever it is, so files that grow or report no size still work.
  struct stat info {};
  std::size_t capacity = 64 * 1024;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    capacity = static_cast<std::size_t>(info.st_size) + 1;
  }

  FileContents result;
  result.buffer = uninitializedBuffer(capacity);
  if (!result.buffer) return failure("read", path, ENOMEM);
  std::size_t used = 0;
  for (;;) {
    if (used == capacity) {
      auto larger = uninitializedBuffer(capacity * 2);
      if (!larger) {
        // What was read goes first, so that the failure text has room.
        result.buffer.reset();
        return failure("read", path, ENOMEM);
      }
      std::copy(result.buffer.get(), result.buffer.get() + used, larger.get());
      result.buffer = std::move(larger);
      capacity *= 2;
    }
    ssize_t count = ::read(fd, result.buffer.get() + used, capacity - used);
    if (count < 0) {
      if (errno == EINTR) continue;
      return failure("read", path, errno);
    }
    if (count == 0) break;
    used += static_cast<std::size_t>(count);
  }
  result.size = used;
  result.ok = true;
  return result;
}

}  // namespace declsift::source
