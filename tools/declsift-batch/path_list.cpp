#include "path_list.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "source/errno_text.h"

namespace declsift::tools {
namespace {
constexpr std::size_t kBufferBytes = 64 * 1024;
}

PathList::PathList(const std::string& name, bool nullSeparated)
    : name_(name == "-" ? "standard input" : name),
      interruptFd_(::eventfd(0, EFD_CLOEXEC)),
      separator_(nullSeparated ? '\0' : '\n'),
      buffer_(std::make_unique<char[]>(kBufferBytes)) {
  if (name == "-") {
    fd_ = STDIN_FILENO;
    return;
  }
  do {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    failure_ = source::operationFailure("open", name_, errno);
    atEnd_ = true;
  } else {
    ownsFd_ = true;
  }
}

PathList::~PathList() {
  if (ownsFd_) ::close(fd_);
  if (interruptFd_ >= 0) ::close(interruptFd_);
}

// A NUL byte ends the list of lines as a usage error. Each piece of an
// entry is looked at as it is taken, so that a list that is all NUL bytes
// (/dev/zero, a disk image) fails at once instead of growing one entry
// without end.
bool PathList::holdsNul(std::string_view piece) {
  if (separator_ == '\0' || piece.find('\0') == std::string_view::npos) return false;
  failure_ = name_ + " holds a NUL byte: a NUL-separated list needs -0";
  misused_ = true;
  atEnd_ = true;
  start_ = end_ = 0;
  return true;
}

void PathList::interrupt() {
  if (interruptFd_ < 0) return;
  const std::uint64_t one = 1;
  // Fails only when the counter would overflow, which leaves it readable.
  [[maybe_unused]] const ssize_t written = ::write(interruptFd_, &one, sizeof one);
}

// Reads more after what is left in the buffer; false at the end. It waits
// for the list's writer and for interrupt() at once.
bool PathList::fill() {
  if (atEnd_) return false;
  for (;;) {
    pollfd waits[] = {{fd_, POLLIN, 0}, {interruptFd_, POLLIN, 0}};
    const int ready = ::poll(waits, interruptFd_ >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (waits[1].revents != 0) {
      atEnd_ = true;
      return false;
    }
    const ssize_t count = ::read(fd_, buffer_.get() + end_, kBufferBytes - end_);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) failure_ = source::operationFailure("read", name_, errno);
    if (count <= 0) {
      atEnd_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(count);
    return true;
  }
}

bool PathList::next(std::string& path) {
  path.clear();
  for (;;) {
    const char* begin = buffer_.get() + start_;
    const auto* found = static_cast<const char*>(std::memchr(begin, separator_, end_ - start_));
    if (found != nullptr) {
      const std::string_view piece(begin, static_cast<std::size_t>(found - begin));
      start_ = static_cast<std::size_t>(found - buffer_.get()) + 1;
      if (holdsNul(piece)) return false;
      path.append(piece);
      if (path.empty()) continue;
      return true;
    }
    // An entry that goes on past the buffer: keep its start and read on.
    const std::string_view piece(begin, end_ - start_);
    start_ = end_ = 0;
    if (holdsNul(piece)) return false;
    path.append(piece);
    if (!fill()) return !path.empty() && failure_.empty();
  }
}

}  // namespace declsift::tools
