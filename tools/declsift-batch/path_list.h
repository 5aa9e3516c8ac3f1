#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace declsift::tools {

// The paths of --files-from, read as they are needed: entries end at a line
// feed (or a NUL byte), the last one may lack it, and empty entries are
// skipped. A list of lines that holds a NUL byte is a usage error: it is a
// NUL-separated list read without -0, and no path can hold a NUL.
class PathList {
 public:
  // Opens `name` ("-" for standard input); on failure, failure() says why.
  PathList(const std::string& name, bool nullSeparated);
  ~PathList();
  PathList(const PathList&) = delete;
  PathList& operator=(const PathList&) = delete;

  // The next entry in `path`, or false at the end, on a read failure or at
  // a NUL byte in a list of lines.
  bool next(std::string& path);

  // Ends the list where it stands: a next() that waits for its writer
  // returns false at once, as does every later one. Safe from any thread.
  void interrupt();

  // "open FILE: REASON", "read FILE: REASON", the usage error, or empty.
  const std::string& failure() const { return failure_; }
  // Whether the failure is the usage error.
  bool misused() const { return misused_; }

 private:
  bool fill();
  bool holdsNul(std::string_view piece);

  std::string name_;
  int fd_ = -1;
  bool ownsFd_ = false;
  // Readable once interrupt() has been called.
  int interruptFd_ = -1;
  char separator_;
  std::unique_ptr<char[]> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::string failure_;
  bool misused_ = false;
};

}  // namespace declsift::tools
