#include "batch/held_directory.h"

#include <fcntl.h>
#include <unistd.h>

namespace declsift::batch {

std::shared_ptr<const HeldDirectory> HeldDirectory::duplicate(int fd, std::size_t nameStart,
                                                              std::atomic<std::size_t>& held) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  try {
    return std::make_shared<const HeldDirectory>(copy, nameStart, held);
  } catch (...) {
    ::close(copy);
    throw;
  }
}

HeldDirectory::HeldDirectory(int fd, std::size_t nameStart, std::atomic<std::size_t>& held)
    : fd_(fd), nameStart_(nameStart), held_(held) {
  ++held_;
}

// Closed before it is counted out, so that a count below a bound means that
// many descriptors are open at most.
HeldDirectory::~HeldDirectory() {
  ::close(fd_);
  --held_;
}

}  // namespace declsift::batch
