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

#include "batch/exclude.h"
#include "source/errno_text.h"

namespace declsift::batch {
namespace {

struct Entry {
  std::string name;
  unsigned char type;  // a DT_ value; DT_UNKNOWN where the file system gives none
};

// A directory on the way down, read whole and sorted, and how far the walk
// has got in it.
struct Frame {
  std::string prefix;  // the directory's path and "/"
  std::vector<Entry> entries;
  std::size_t next = 0;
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

int openDirectory(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

struct Walk::State {
  PathSource paths;
  WalkOptions options;
  std::vector<Frame> stack;
  // The directories entered under the current named path, by device and
  // inode; kept only when links are followed.
  std::set<std::pair<dev_t, ino_t>> entered;

  enum class Entered { kYes, kSkipped, kFailed };

  // Reads the directory at `path` and pushes it; on failure fills `item`.
  Entered enter(const std::string& path, WalkItem& item) {
    int fd = openDirectory(path);
    if (fd < 0) return fail("open", path, errno, item);
    if (options.follow) {
      struct stat info {};
      if (::fstat(fd, &info) == 0 && !entered.emplace(info.st_dev, info.st_ino).second) {
        ::close(fd);
        return Entered::kSkipped;
      }
    }
    DIR* directory = ::fdopendir(fd);
    if (directory == nullptr) {
      const int number = errno;
      ::close(fd);
      return fail("open", path, number, item);
    }
    Frame frame;
    frame.prefix = path;
    if (!frame.prefix.ends_with('/')) frame.prefix += '/';
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(directory);
      if (entry == nullptr) break;
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      frame.entries.push_back({std::string(name), entry->d_type});
    }
    const int number = errno;
    ::closedir(directory);
    if (number != 0) return fail("read", path, number, item);
    std::sort(frame.entries.begin(), frame.entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    stack.push_back(std::move(frame));
    return Entered::kYes;
  }

  static Entered fail(const char* operation, const std::string& path, int number, WalkItem& item) {
    item.path = path;
    item.failure = source::operationFailure(operation, path, number);
    item.errorNumber = number;
    return Entered::kFailed;
  }

  // Starts on a named path; true when that gives an item: the path is a
  // file, or a directory that cannot be read.
  bool startNamedPath(std::string path, WalkItem& item) {
    entered.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      return enter(path, item) == Entered::kFailed;
    }
    item.path = std::move(path);
    return true;
  }

  // Takes the next entry of the directory on top, or drops the directory
  // when it has none left; true when that gives an item.
  bool step(WalkItem& item) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      return false;
    }
    const Entry& entry = top.entries[top.next++];
    if (!options.all && hiddenName(entry.name)) return false;
    std::string path = top.prefix + entry.name;
    if (excluded(options.exclude, entry.name.c_str(), path.c_str() + stack.front().prefix.size())) {
      return false;
    }
    unsigned char type = entry.type;
    struct stat info {};
    if (type == DT_UNKNOWN) {
      // Gone since the directory was read, or of no use: not a file to take.
      if (::lstat(path.c_str(), &info) != 0) return false;
      type = typeOfMode(info.st_mode);
    }
    if (type == DT_LNK) {
      if (::stat(path.c_str(), &info) != 0) return false;
      type = typeOfMode(info.st_mode);
      if (type == DT_DIR && !options.follow) return false;
    }
    if (type == DT_REG) {
      if (!endsWithGo(entry.name)) return false;
      item.path = std::move(path);
      return true;
    }
    if (type != DT_DIR || (!options.all && skippedDirectory(entry.name))) return false;
    return enter(path, item) == Entered::kFailed;
  }
};

Walk::Walk(PathSource paths, WalkOptions options)
    : state_(std::make_unique<State>(State{std::move(paths), options, {}, {}})) {}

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
