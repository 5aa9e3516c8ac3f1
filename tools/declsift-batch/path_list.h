#pragma once

#include <memory>
#include <string>

namespace declsift::tools {

// The paths of --files-from, read as they are needed: entries end at a line
// feed (or a NUL byte), the last one may lack it, and empty entries are
// skipped.
class PathList {
 public:
  // Opens `name` ("-" for standard input); on failure, failure() says why.
  PathList(const std::string& name, bool nullSeparated);
  ~PathList();
  PathList(const PathList&) = delete;
  PathList& operator=(const PathList&) = delete;

  // The next entry in `path`, or false at the end or on a read failure.
  bool next(std::string& path);

  // Ends the list where it stands: a next() that waits for its writer
  // returns false at once, as does every later one. Safe from any thread.
  void interrupt();

  // "open FILE: REASON" or "read FILE: REASON", or empty.
  const std::string& failure() const { return failure_; }

 private:
  bool fill();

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
};

}  // namespace declsift::tools
