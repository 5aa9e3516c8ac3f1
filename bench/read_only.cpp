// declsift_read_only FILE: reads FILE whole the way the tool does (open,
// size hint, read to the end) and prints its size, in one write. Timing one
// of these per file gives the floor that the tool is measured against: the
// cost of a process, the file system and the page cache, without parsing.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  int fd;
  do {
    fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return 2;

  struct stat info {};
  std::size_t capacity = 64 * 1024;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    capacity = static_cast<std::size_t>(info.st_size) + 1;
  }
  std::string bytes(capacity, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t count = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (count < 0) {
      if (errno == EINTR) continue;
      return 2;
    }
    if (count == 0) break;
    used += static_cast<std::size_t>(count);
  }
  ::close(fd);

  std::string line = std::to_string(used) + "\n";
  return ::write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0
                                                                                               : 2;
}
