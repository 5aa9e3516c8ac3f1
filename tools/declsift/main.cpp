// declsift <file.go>: prints the top-level declarations of one Go source
// file as one line of JSON. Everything goes to standard output; the exit
// status tells success (0), usage (1), read failure (2) and parse failure
// (3) apart.

#include <cerrno>
#include <string>
#include <unistd.h>

#include "extract/describe.h"
#include "extract/json_writer.h"
#include "tools/declsift/read_file.h"

namespace {

enum ExitStatus { kSuccess = 0, kUsage = 1, kReadFailure = 2, kParseFailure = 3 };

// The whole line goes out in one write; a short write (a signal, a full
// pipe) continues where it stopped. Failures are deliberately ignored: there
// is nowhere left to report them.
void writeLine(const std::string& line) {
  std::size_t written = 0;
  while (written < line.size()) {
    ssize_t count = ::write(STDOUT_FILENO, line.data() + written, line.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

int finish(std::string line, int status) {
  line += '\n';
  writeLine(line);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return finish("Usage: declsift <file.go>", kUsage);

  const std::string path = argv[1];
  declsift::tool::FileContents file = declsift::tool::readWholeFile(path);
  if (!file.ok) return finish("ERR: " + file.failure, kReadFailure);

  declsift::extract::Description description = declsift::extract::describeSource(file.bytes, path);
  if (description.failed) return finish("ERR: " + description.failureText, kParseFailure);

  return finish(declsift::extract::encodeDecls(description.records), kSuccess);
}
