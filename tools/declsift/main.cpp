// declsift <file.go>: prints the top-level declarations of one Go source
// file as one line of JSON. Everything goes to standard output; the exit
// status tells success (0), usage (1), read failure (2), parse failure (3)
// and write failure (4) apart.

#include <cerrno>
#include <string>
#include <sys/uio.h>
#include <unistd.h>

#include "extract/describe.h"

namespace {

// The text and its line feed go out in one call; a short write (a signal,
// a full pipe) continues where it stopped. Appending the line feed to the
// text instead could copy a document of many megabytes. Returns false when
// the line could not be written whole. A reader that has gone away is not a
// failure of this run: unless SIGPIPE is ignored, the signal has already
// ended the process, and when it is ignored the line was not wanted.
bool writeLine(const std::string& text) {
  static const char kLineFeed = '\n';
  iovec pieces[2] = {{const_cast<char*>(text.data()), text.size()},
                     {const_cast<char*>(&kLineFeed), 1}};
  iovec* next = pieces;
  int remaining = 2;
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
int finish(const std::string& text, int status) {
  return writeLine(text) ? status : declsift::extract::kWriteFailure;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace declsift::extract;
  if (argc < 2) return finish("Usage: declsift <file.go>", kUsage);

  // The document is written straight from the declarations, without a list
  // of records in between, and kept whole so that it goes out in one write.
  EncodedDescription description = encodeFile(argv[1]);
  if (description.failed) return finish("ERR: " + description.failureText, description.exitStatus);
  return finish(description.document, kSuccess);
}
