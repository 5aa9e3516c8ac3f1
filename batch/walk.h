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
  // The named paths are files that a walk found already, in another
  // process say (the Python package's walk()): each is taken as a file,
  // whatever it is now, and read as a walk's entry by its whole path, so a
  // directory is not walked and a FIFO does not wait. `all`, `follow` and
  // `exclude` then have nothing to act on.
  bool alreadyWalked = false;
};

// One thing that the walk found: a file to describe, or a path that could
// not be taken: a directory that could not be read, or a named path that
// does not exist, may not be read or holds a NUL byte.
struct WalkItem {
  // As named, or as walked: the directory's path, "/", the entry's name.
  std::string path;
  // Empty for a file. Otherwise the failure text "open P: REASON" or
  // "read P: REASON", its error number and its status: an
  // extract::ExitStatus, kOutOfMemory when memory ran out, else
  // kReadFailure.
  std::string failure;
  int errorNumber = 0;
  int status = 0;
  // How a file is read (source::Opening). One that the walk found in a
  // directory is read by its name there: `directory` is the walk's
  // descriptor of that directory, open until the next call of Walk::next(),
  // and the name begins at `nameStart` in `path`. Each time the walk enters
  // a directory it numbers the visit anew, so the files of one visit share
  // its number, and a descriptor that comes back with another number may be
  // another directory's. A named path taken as already walked is read as an
  // entry by its whole path: AT_FDCWD and 0. Any other named file is read
  // as named: -1.
  int directory = -1;
  std::size_t nameStart = 0;
  std::uint64_t directoryVisit = 0;

  bool isFile() const { return failure.empty(); }
  bool walked() const { return directory >= 0; }
  bool readAsNamed() const { return directory == -1; }
};

// Hands out the named paths one at a time: stores the next one in `path`
// and returns true, or returns false at the end. The walk calls it only
// when it needs the next path, so a long list is never held whole.
using PathSource = std::function<bool(std::string& path)>;

// Hands out `paths` in order.
PathSource pathsFrom(std::vector<std::string> paths);

// The walk over the named paths, one item at a time:
// - a named path that is a directory (or a link to one) is walked;
//   anything else named, whatever its name or type, is a file; one that
//   does not exist or may not be read fails as "open P: REASON", as its
//   read would, and one that holds a NUL byte, which no system call can
//   take, as "open P: invalid argument";
// - a walk is depth first, each directory's entries in byte order of their
//   names; it takes regular files (and links to them) whose names end in
//   ".go", and descends into directories, and into links to directories
//   with `follow`;
// - unless `all`, it skips what the go command skips: names that begin with
//   "." or "_", and directories named "testdata" or "vendor".
// Each directory is opened relative to the one that holds it, by its name,
// and without `follow` never through a symbolic link, so a directory
// swapped for a link during the walk is not followed, and a tree deeper
// than PATH_MAX is walked whole; a found file comes with the directory as
// the walk opened it, to be read from there by its name. Memory holds the
// directories on the way down, never the whole tree; of their descriptors
// the walk keeps only the named directory's and the deepest few (see
// walkDescriptors()), and reopens a directory on the way back up through
// its subdirectory's "..".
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
