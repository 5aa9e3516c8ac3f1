#include "batch/descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace declsift::batch {
namespace {

// Past this many the count of those open is not worth the time: a limit in
// the thousands is as good as none for a run.
constexpr std::size_t kEnough = std::size_t{1} << 16;
// Where /proc cannot be read: the standard streams and a few more.
constexpr std::size_t kAssumedOpen = 16;
// The walk's share: a quarter of what is free, within these bounds.
constexpr std::size_t kLeastWalk = 2;
constexpr std::size_t kMostWalk = 64;
// The directories held for found files, at most: enough for hundreds of
// files of a tree such as Go's ahead of the workers. More would number
// descriptors past the 256 or so that a process's table first holds, and
// growing it in a process with threads waits for every CPU (an RCU grace
// period): 10 to 30 ms here each time.
constexpr std::size_t kMostHeld = 64;
// Kept for the walk's directory being opened before the one over its share
// is closed, and for what the caller opens meanwhile.
constexpr std::size_t kSpare = 2;

// The descriptors open now, counted in /proc/self/fd (less the one that
// reads it).
std::size_t openDescriptors() {
  const int fd = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return kAssumedOpen;
  std::size_t count = 0;
  alignas(dirent64) char buffer[4096];
  for (;;) {
    const ssize_t size = ::getdents64(fd, buffer, sizeof buffer);
    if (size <= 0) break;
    for (ssize_t offset = 0; offset < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
      if (entry->d_name[0] != '.') ++count;
      offset += entry->d_reclen;
    }
  }
  ::close(fd);
  return count > 0 ? count - 1 : 0;
}

}  // namespace

std::size_t freeDescriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kEnough) return kEnough;
  const std::size_t open = openDescriptors();
  const auto most = static_cast<std::size_t>(limit.rlim_cur);
  return most > open ? most - open : 0;
}

std::size_t walkDescriptors(std::size_t free) {
  return std::clamp(free / 4, kLeastWalk, kMostWalk);
}

std::size_t readDescriptors(std::size_t free) {
  const std::size_t taken = walkDescriptors(free) + kSpare + 1;
  return free > taken ? free - taken : 1;
}

std::size_t heldDirectoryDescriptors(std::size_t free, std::size_t readers) {
  const std::size_t taken = walkDescriptors(free) + kSpare + readers;
  return free > taken ? std::min(free - taken, kMostHeld) : 1;
}

}  // namespace declsift::batch
