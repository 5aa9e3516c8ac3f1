#include "batch/walk.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "batch/descriptors.h"
#include "batch/exclude.h"
#include "extract/describe.h"
#include "source/errno_text.h"

namespace declsift::batch {
namespace {

struct Entry {
  std::string name;
  unsigned char type;  // a DT_ value; DT_UNKNOWN where the file system gives none
};

// A directory on the way down, read whole and sorted, and how far the walk
// has got in it. Its descriptor is held while it is the named directory or
// among the deepest few; the walk's next entry is opened relative to it.
struct Frame {
  // The directory's path and "/" are the first prefixEnd bytes of the
  // walk's prefix, which all frames share: a path held by each would take
  // memory in the square of the depth.
  std::size_t prefixEnd = 0;
  std::vector<Entry> entries;
  std::size_t next = 0;
  int fd = -1;
  // To know the directory again when it is reopened.
  dev_t device = 0;
  ino_t inode = 0;
  // The walk's count of the directories entered, when this one was.
  std::uint64_t visit = 0;

  // The entry that the walk has gone down into last: while a directory
  // deeper down is walked, the name of the subdirectory that leads there.
  const std::string& current() const { return entries[next - 1].name; }
};

bool endsWithGo(std::string_view name) { return name.ends_with(".go"); }

// What the go command leaves out of a package tree.
bool hiddenName(std::string_view name) { return name[0] == '.' || name[0] == '_'; }
bool skippedDirectory(std::string_view name) { return name == "testdata" || name == "vendor"; }

unsigned char typeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISLNK(mode)) return DT_LNK;
  return DT_UNKNOWN;
}

int openDirectory(int parent, const char* name, bool follow) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  int fd;
  do {
    fd = ::openat(parent, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void closeDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool isFrame(int fd, const Frame& frame) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_dev == frame.device && info.st_ino == frame.inode;
}

// The directory entries of `fd` from its start, "." and ".." left out;
// false with errno set when reading fails.
bool readEntries(int fd, std::vector<char>& buffer, std::vector<Entry>& entries) {
  for (;;) {
    const ssize_t size = ::getdents64(fd, buffer.data(), buffer.size());
    if (size < 0 && errno == EINTR) continue;
    if (size < 0) return false;
    if (size == 0) return true;
    for (ssize_t offset = 0; offset < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
      offset += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      entries.push_back({std::string(name), entry->d_type});
    }
  }
}

constexpr std::size_t kEntryBufferBytes = 32 * 1024;

}  // namespace

struct Walk::State {
  PathSource paths;
  WalkOptions options;
  std::vector<Frame> stack;
  // The path of the directory on top and "/", and after it, while the walk
  // takes an entry of that directory, the entry's name.
  std::string prefix;
  // The directories entered under the current named path, by device and
  // inode; kept only when links are followed.
  std::set<std::pair<dev_t, ino_t>> entered;
  // The directory descriptors that the walk holds at most (besides one
  // being opened): the named directory's and those of the deepest
  // directories on the way down.
  std::size_t heldDirectories = walkDescriptors(freeDescriptors());
  std::uint64_t visits = 0;
  std::vector<char> entryBuffer = std::vector<char>(kEntryBufferBytes);

  State(PathSource source, WalkOptions walkOptions)
      : paths(std::move(source)), options(walkOptions) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    for (Frame& frame : stack) closeDescriptor(frame.fd);
  }

  enum class Entered { kYes, kSkipped, kFailed };

  // Reads the directory open as `fd`, whose path the prefix holds, and
  // pushes it, taking over the descriptor; on failure fills `item`.
  Entered enter(int fd, WalkItem& item) {
    Frame frame;
    frame.fd = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      const int number = errno;
      closeDescriptor(frame.fd);
      return fail("open", prefix, number, item);
    }
    frame.device = info.st_dev;
    frame.inode = info.st_ino;
    frame.visit = ++visits;
    if (options.follow && !entered.emplace(info.st_dev, info.st_ino).second) {
      closeDescriptor(frame.fd);
      return Entered::kSkipped;
    }
    // Memory that runs out on the way ends the walk's call, not the
    // descriptor.
    try {
      if (!readEntries(fd, entryBuffer, frame.entries)) {
        const int number = errno;
        closeDescriptor(frame.fd);
        return fail("read", prefix, number, item);
      }
      std::sort(frame.entries.begin(), frame.entries.end(),
                [](const Entry& a, const Entry& b) { return a.name < b.name; });
      if (!prefix.ends_with('/')) prefix += '/';
      frame.prefixEnd = prefix.size();
      stack.push_back(std::move(frame));
    } catch (...) {
      closeDescriptor(frame.fd);
      throw;
    }
    // Over its share, the walk lets go of the shallowest directory that it
    // holds below the named one; it opens it again on the way back.
    if (stack.size() > heldDirectories) closeDescriptor(stack[stack.size() - heldDirectories].fd);
    return Entered::kYes;
  }

  static Entered fail(const char* operation, const std::string& path, int number, WalkItem& item) {
    item.path = path;
    item.failure = source::operationFailure(operation, path, number);
    item.errorNumber = number;
    // Memory that runs out is not a fault of the directory: the run must not
    // end as if the tree had been read.
    item.status = number == ENOMEM ? extract::kOutOfMemory : extract::kReadFailure;
    return Entered::kFailed;
  }

  // Starts on a named path; true when that gives an item: the path is a
  // file, or a path or directory that cannot be read. A named path that
  // does not exist, or that the process may not read, fails here as its
  // read would fail, so that a walk alone (a listing) reports it too.
  bool startNamedPath(std::string path, WalkItem& item) {
    entered.clear();
    if (path.find('\0') != std::string::npos) {
      fail("open", path, EINVAL, item);
      return true;
    }
    if (options.alreadyWalked) {
      item.path = std::move(path);
      item.directory = AT_FDCWD;
      return true;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 ||
        (!S_ISDIR(info.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)) {
      fail("open", path, errno, item);
      return true;
    }
    if (S_ISDIR(info.st_mode)) {
      // A named link to a directory is walked, with or without `follow`.
      const int fd = openDirectory(AT_FDCWD, path.c_str(), true);
      if (fd < 0) {
        fail("open", path, errno, item);
        return true;
      }
      prefix = std::move(path);
      return enter(fd, item) == Entered::kFailed;
    }
    item.path = std::move(path);
    return true;
  }

  // Opens the subdirectory `name` of the directory on top, whose path the
  // prefix holds, and enters it; true when that gives an item.
  bool enterSubdirectory(const std::string& name, WalkItem& item) {
    const int fd = openDirectory(stack.back().fd, name.c_str(), options.follow);
    if (fd < 0) {
      // No longer a directory since the directory was read (without
      // `follow`, a link in its place is not followed): nothing to walk.
      if (errno == ENOTDIR || (errno == ELOOP && !options.follow)) return false;
      fail("open", prefix, errno, item);
      return true;
    }
    return enter(fd, item) == Entered::kFailed;
  }

  // Drops the directory on top. The one below it, if it was let go, gets its
  // descriptor back through "..", where that leads to it.
  void leave() {
    Frame& done = stack.back();
    if (stack.size() >= 2 && stack[stack.size() - 2].fd < 0) {
      stack[stack.size() - 2].fd = reopenParent(done.fd, stack[stack.size() - 2]);
    }
    closeDescriptor(done.fd);
    stack.pop_back();
  }

  // Gives the directory on top its descriptor back when leave() could not;
  // true when it cannot be reopened, and `item` says so: the rest of it is
  // not walked.
  bool reopenFailed(WalkItem& item) {
    Frame& top = stack.back();
    if (top.fd >= 0) return false;
    top.fd = reopenFromAbove();
    if (top.fd >= 0) return false;
    const int number = errno;
    std::string path = prefix.substr(0, top.prefixEnd);
    if (path.size() > 1) path.pop_back();
    stack.pop_back();
    fail("open", path, number, item);
    return true;
  }

  // The directory above `fd`, through "..", when it is the one that the
  // walk came down from: not when `fd` was reached through a link, or was
  // moved meanwhile.
  static int reopenParent(int fd, const Frame& parent) {
    int above = openDirectory(fd, "..", true);
    if (above >= 0 && !isFrame(above, parent)) closeDescriptor(above);
    return above;
  }

  // Reopens the directory on top from the nearest one above it that is
  // held, name by name, each checked to be the directory first entered.
  // Gives -1 with errno set when the way there has changed. Only a
  // directory reached through a link (with `follow`) or moved during the
  // walk comes here. The directories on the way that are among the deepest
  // few keep their descriptors, as enter() lets them: in a chain of links
  // each of them would otherwise be reopened from above in its turn, which
  // takes time in the square of the chain's length.
  int reopenFromAbove() {
    std::size_t held = stack.size() - 1;
    while (stack[held].fd < 0) --held;
    const std::size_t firstKept =
        stack.size() > heldDirectories ? stack.size() - heldDirectories + 1 : 1;
    int fd = stack[held].fd;
    for (std::size_t index = held + 1; index < stack.size(); ++index) {
      const int next = openDirectory(fd, stack[index - 1].current().c_str(), options.follow);
      const int number = next < 0 ? errno : ENOENT;
      if (stack[index - 1].fd != fd) ::close(fd);
      if (next < 0 || !isFrame(next, stack[index])) {
        if (next >= 0) ::close(next);
        errno = number;
        return -1;
      }
      if (index >= firstKept && index + 1 < stack.size()) stack[index].fd = next;
      fd = next;
    }
    return fd;
  }

  // Takes the next entry of the directory on top, or drops the directory
  // when it has none left; true when that gives an item.
  bool step(WalkItem& item) {
    if (reopenFailed(item)) return true;
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      leave();
      return false;
    }
    const Entry& entry = top.entries[top.next++];
    if (!options.all && hiddenName(entry.name)) return false;
    prefix.resize(top.prefixEnd);
    prefix += entry.name;
    if (excluded(options.exclude, entry.name.c_str(), prefix.c_str() + stack.front().prefixEnd)) {
      return false;
    }
    unsigned char type = entry.type;
    struct stat info {};
    if (type == DT_UNKNOWN) {
      // Gone since the directory was read, or of no use: not a file to take.
      if (::fstatat(top.fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
      type = typeOfMode(info.st_mode);
    }
    if (type == DT_LNK) {
      if (::fstatat(top.fd, entry.name.c_str(), &info, 0) != 0) return false;
      type = typeOfMode(info.st_mode);
      if (type == DT_DIR && !options.follow) return false;
    }
    if (type == DT_REG) {
      if (!endsWithGo(entry.name)) return false;
      item.path = prefix;
      item.directory = top.fd;
      item.nameStart = top.prefixEnd;
      item.directoryVisit = top.visit;
      return true;
    }
    if (type != DT_DIR || (!options.all && skippedDirectory(entry.name))) return false;
    return enterSubdirectory(entry.name, item);
  }
};

Walk::Walk(PathSource paths, WalkOptions options)
    : state_(std::make_unique<State>(std::move(paths), options)) {}

Walk::Walk(std::vector<std::string> paths, WalkOptions options)
    : Walk(pathsFrom(std::move(paths)), options) {}

Walk::~Walk() = default;
Walk::Walk(Walk&&) noexcept = default;
Walk& Walk::operator=(Walk&&) noexcept = default;

bool Walk::next(WalkItem& item) {
  item = WalkItem{};
  for (;;) {
    if (state_->stack.empty()) {
      std::string path;
      if (!state_->paths(path)) return false;
      if (state_->startNamedPath(std::move(path), item)) return true;
    } else if (state_->step(item)) {
      return true;
    }
  }
}

bool Walk::willAskForPath() const { return state_->stack.empty(); }

PathSource pathsFrom(std::vector<std::string> paths) {
  return [paths = std::move(paths), index = std::size_t{0}](std::string& path) mutable {
    if (index == paths.size()) return false;
    path = std::move(paths[index++]);
    return true;
  };
}

}  // namespace declsift::batch
