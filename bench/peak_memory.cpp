// declsift_peak_memory PROGRAM FILE...: runs `PROGRAM FILE` once per file,
// its output thrown away, and prints the child's peak resident set against
// the file's size: the memory that one run of the tool really costs,
// reading, parsing, the records and the document included.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

bool runOnce(const char* program, const char* file, int& status, long& peakKilobytes) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* const arguments[] = {const_cast<char*>(program), const_cast<char*>(file), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child) return false;
  peakKilobytes = usage.ru_maxrss;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM FILE...\n", argv[0]);
    return 1;
  }
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    struct stat info {};
    if (::stat(argv[i], &info) != 0 || info.st_size == 0) {
      std::fprintf(stderr, "%s: cannot use %s\n", argv[0], argv[i]);
      ++failures;
      continue;
    }
    int status = 0;
    long peakKilobytes = 0;
    if (!runOnce(argv[1], argv[i], status, peakKilobytes)) {
      std::fprintf(stderr, "%s: cannot run %s\n", argv[0], argv[1]);
      return 1;
    }
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const double peakBytes = static_cast<double>(peakKilobytes) * 1024.0;
    const double inputBytes = static_cast<double>(info.st_size);
    std::printf("%s: %.0f input bytes, peak RSS %.0f bytes, %.2f bytes per input byte, exit %d\n",
                argv[i], inputBytes, peakBytes, peakBytes / inputBytes, exitStatus);
    if (exitStatus != 0) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
