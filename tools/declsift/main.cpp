// declsift <file.go>: prints the top-level declarations of one Go source
// file as one line of JSON. Everything goes to standard output; the exit
// status tells success (0), usage (1), read failure (2), parse failure (3),
// write failure (4) and memory running out (5) apart.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/malloc_arenas.h"
#include "batch/write_whole.h"
#include "extract/describe.h"

namespace {

// The text and its line feed go out in one call, as one line. A reader that
// has gone away is not a failure of this run: unless SIGPIPE is ignored, the
// signal has already ended the process, and when it is ignored the line was
// not wanted. Standard error stays empty also for a failed write: the
// status alone tells the caller.
template <std::size_t N>
int finish(const std::string_view (&text)[N], int status) {
  std::string_view line[N + 1];
  std::copy(std::begin(text), std::end(text), line);
  line[N] = "\n";
  const int error = declsift::batch::writeWhole(STDOUT_FILENO, line);
  return error == 0 || error == EPIPE ? status : declsift::extract::kWriteFailure;
}

// The size of the file at `path` before it is read, for the heap to be
// made ready for it; 0 for anything but a regular file.
std::size_t sizeBeforeReading(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::size_t>(info.st_size);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace declsift::extract;
  if (argc < 2) return finish({"Usage: declsift <file.go>"}, kUsage);
  declsift::batch::shareOneGrowingArena(sizeBeforeReading(argv[1]));

  // The document is written straight from the declarations, without a list
  // of records in between, and kept whole so that it goes out in one write.
  try {
    EncodedDescription description = encodeFile(argv[1]);
    if (description.failed) {
      return finish({"ERR: ", description.failureText}, description.exitStatus);
    }
    return finish({description.document}, kSuccess);
  } catch (const std::bad_alloc&) {
    // Not even the failure text could be built: its pieces need no memory.
    return finish({"ERR: ", kOutOfMemoryTextBefore, argv[1], kOutOfMemoryTextAfter}, kOutOfMemory);
  }
}
