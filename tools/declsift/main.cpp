// declsift <file.go>: prints the top-level declarations of one Go source
// file as one line of JSON. Everything goes to standard output; the exit
// status tells success (0), usage (1), read failure (2), parse failure (3),
// write failure (4) and memory running out (5) apart.

#include <cerrno>
#include <cstddef>
#include <new>
#include <string_view>
#include <sys/uio.h>
#include <unistd.h>

#include "extract/describe.h"

namespace {

// The pieces of the text and its line feed go out in one call; a short
// write (a signal, a full pipe) continues where it stopped. Joining them
// instead could copy a document of many megabytes, or need memory that has
// run out. Returns false when the line could not be written whole. A reader
// that has gone away is not a failure of this run: unless SIGPIPE is
// ignored, the signal has already ended the process, and when it is ignored
// the line was not wanted.
template <std::size_t N>
bool writeLine(const std::string_view (&text)[N]) {
  static const char kLineFeed = '\n';
  iovec pieces[N + 1];
  for (std::size_t i = 0; i < N; ++i) {
    pieces[i] = {const_cast<char*>(text[i].data()), text[i].size()};
  }
  pieces[N] = {const_cast<char*>(&kLineFeed), 1};
  iovec* next = pieces;
  int remaining = N + 1;
  while (remaining > 0) {
    ssize_t count = ::writev(STDOUT_FILENO, next, remaining);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EPIPE) return true;
    if (count <= 0) return false;
    auto written = static_cast<std::size_t>(count);
    while (remaining > 0 && written >= next->iov_len) {
      written -= next->iov_len;
      ++next;
      --remaining;
    }
    if (remaining > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + written;
      next->iov_len -= written;
    }
  }
  return true;
}

// Standard error stays empty also here: the status alone tells the caller.
template <std::size_t N>
int finish(const std::string_view (&text)[N], int status) {
  return writeLine(text) ? status : declsift::extract::kWriteFailure;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace declsift::extract;
  if (argc < 2) return finish({"Usage: declsift <file.go>"}, kUsage);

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
