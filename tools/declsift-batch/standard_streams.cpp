#include "standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace declsift::tools {

void holdClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is `fd`, the lower ones being open or held.
    // A path-only descriptor can be neither read nor written.
    const int held = ::open("/", O_PATH | O_CLOEXEC);
    if (held >= 0 && held != fd) ::close(held);
  }
}

}  // namespace declsift::tools
