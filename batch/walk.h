#pragma once

// The walk: the paths that a user names, turned into the files to describe,
// in a fixed order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace declsift::batch {

struct WalkOptions {
  // Take every .go file: no name is skipped.
  bool all = false;
  // Follow symbolic links to directories, never into a loop, never twice.
  bool follow = false;
  // Shell patterns (fnmatch) of walked entries to skip, with all they hold:
  // one without "/" against the entry's name, one with "/" against its path
  // below the named directory.
  std::vector<std::string> exclude = {};
};

// One thing that the walk found: a file to describe, or a directory that
// could not be read.
struct WalkItem {
  // As named, or as walked: the directory's path, "/", the entry's name.
  std::string path;
  // Empty for a file. For a directory that could not be read, the failure
  // text "open DIR: REASON" or "read DIR: REASON" and its error number.
  std::string failure;
  int errorNumber = 0;

  bool isFile() const { return failure.empty(); }
};

// Hands out the named paths one at a time: stores the next one in `path`
// and returns true, or returns false at the end. The walk calls it only
// when it needs the next path, so a long list is never held whole.
using PathSource = std::function<bool(std::string& path)>;

// Hands out `paths` in order.
PathSource pathsFrom(std::vector<std::string> paths);

// The walk over the named paths, one item at a time:
// - a named path that is a directory (or a link to one) is walked;
//   anything else named, whatever its name or type, is a file, and one that
//   does not exist is a file too, for the read to report;
// - a walk is depth first, each directory's entries in byte order of their
//   names; it takes regular files (and links to them) whose names end in
//   ".go", and descends into directories, and into links to directories
//   with `follow`;
// - unless `all`, it skips what the go command skips: names that begin with
//   "." or "_", and directories named "testdata" or "vendor".
// Memory holds the directories on the way down, never the whole tree.
class Walk {
 public:
  Walk(PathSource paths, WalkOptions options);
  Walk(std::vector<std::string> paths, WalkOptions options);
  ~Walk();
  Walk(Walk&&) noexcept;
  Walk& operator=(Walk&&) noexcept;

  // Stores the next item in `item` and returns true, or returns false when
  // the walk is over.
  bool next(WalkItem& item);

  // Whether the next call of next() begins by taking a named path from the
  // source, which may wait (for standard input, say).
  bool willAskForPath() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace declsift::batch
