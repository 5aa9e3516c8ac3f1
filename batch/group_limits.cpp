#include "batch/group_limits.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source/read_file.h"

namespace declsift::batch {
namespace {

enum class Version { kOne, kTwo };

// The process's group in a hierarchy, as its "cgroup" file names it, from
// the hierarchy's root; `controllers` are a v1 hierarchy's, "a,b".
struct Group {
  Version version;
  std::string path;
  std::string controllers;
};

// A mount of a hierarchy: `root` is the group that the mount shows at
// `mountPoint`; `controllers` are a v1 mount's super options, among them
// its controllers.
struct Mount {
  Version version;
  std::string root;
  std::string mountPoint;
  std::string controllers;
};

std::optional<std::string> contentsOf(const std::string& path) {
  const source::FileContents contents = source::readWholeFile(path);
  if (!contents.ok) return std::nullopt;
  return std::string(contents.bytes());
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool holds(std::string_view list, std::string_view name) {
  const std::vector<std::string_view> names = split(list, ',');
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether a group or mount belongs to a hierarchy that holds `controller`:
// v2's one hierarchy holds every controller that v1 has not bound.
template <typename GroupOrMount>
bool holdsController(const GroupOrMount& of, std::string_view controller) {
  return of.version == Version::kTwo || holds(of.controllers, controller);
}

// "cgroup" holds a line "ID:CONTROLLERS:PATH" per hierarchy; cgroup v2's
// has ID 0 and no controllers, a v1 hierarchy names its own.
std::vector<Group> groupsOf(std::string_view cgroupFile) {
  std::vector<Group> groups;
  for (std::string_view line : split(cgroupFile, '\n')) {
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos) continue;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const Version version = id == "0" && controllers.empty() ? Version::kTwo : Version::kOne;
    groups.push_back({version, std::string(line.substr(second + 1)), std::string(controllers)});
  }
  return groups;
}

// Mount points in "mountinfo" write a blank, a tab, a line feed and a
// backslash as three octal digits after a backslash.
std::string unescaped(std::string_view field) {
  auto isOctal = [](char digit) { return digit >= '0' && digit <= '7'; };
  std::string text;
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] == '\\' && at + 3 < field.size() && isOctal(field[at + 1]) &&
        isOctal(field[at + 2]) && isOctal(field[at + 3])) {
      text.push_back(static_cast<char>((field[at + 1] - '0') * 64 + (field[at + 2] - '0') * 8 +
                                       (field[at + 3] - '0')));
      at += 3;
    } else {
      text.push_back(field[at]);
    }
  }
  return text;
}

// A "mountinfo" line: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS
// [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS.
std::vector<Mount> mountsOf(std::string_view mountinfoFile) {
  std::vector<Mount> mounts;
  for (std::string_view line : split(mountinfoFile, '\n')) {
    const std::vector<std::string_view> fields = split(line, ' ');
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    if (dash - fields.begin() < 6 || fields.end() - dash < 4) continue;
    const std::string_view type = dash[1];
    const std::string_view superOptions = dash[3];
    std::optional<Version> version;
    if (type == "cgroup2") version = Version::kTwo;
    if (type == "cgroup") version = Version::kOne;
    if (version) {
      mounts.push_back(
          {*version, std::string(fields[3]), unescaped(fields[4]), std::string(superOptions)});
    }
  }
  return mounts;
}

// The directory of `group` under `mount`, when the mount shows it.
std::optional<std::string> directoryOf(const Group& group, const Mount& mount) {
  const std::string_view root = mount.root == "/" ? std::string_view() : mount.root;
  const std::string_view path = group.path;
  if (path.substr(0, root.size()) != root ||
      (path.size() > root.size() && path[root.size()] != '/')) {
    return std::nullopt;
  }
  std::string_view below = path.substr(root.size());
  while (!below.empty() && below.back() == '/') below.remove_suffix(1);
  return mount.mountPoint + std::string(below);
}

std::optional<std::uint64_t> numberIn(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// A quota of CPU time per period, in whole CPUs rounded up; none for a
// quota or period that is not a positive number ("max", v1's -1).
std::optional<unsigned> wholeCpus(std::string_view quotaText, std::string_view periodText) {
  const std::optional<std::uint64_t> quota = numberIn(quotaText);
  const std::optional<std::uint64_t> period = numberIn(periodText);
  if (!quota || !period || *quota == 0 || *period == 0) return std::nullopt;
  const std::uint64_t cpus = *quota / *period + (*quota % *period != 0 ? 1 : 0);
  return static_cast<unsigned>(std::min<std::uint64_t>(cpus, UINT_MAX));
}

// The CPU limit that the group at `directory` sets itself.
std::optional<unsigned> cpusAt(const std::string& directory, Version version) {
  if (version == Version::kTwo) {
    // "QUOTA PERIOD", or "max PERIOD" for none.
    const std::optional<std::string> max = contentsOf(directory + "/cpu.max");
    if (!max) return std::nullopt;
    const std::string_view text = *max;
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    return wholeCpus(text.substr(0, blank), text.substr(blank + 1));
  }
  const std::optional<std::string> quota = contentsOf(directory + "/cpu.cfs_quota_us");
  const std::optional<std::string> period = contentsOf(directory + "/cpu.cfs_period_us");
  if (!quota || !period) return std::nullopt;
  return wholeCpus(*quota, *period);
}

// The memory limit that the group at `directory` sets itself: v2 writes
// "max" for none.
std::optional<std::size_t> memoryBytesAt(const std::string& directory, Version version) {
  const std::optional<std::string> limit =
      contentsOf(directory + (version == Version::kTwo ? "/memory.max" : "/memory.limit_in_bytes"));
  if (!limit) return std::nullopt;
  const std::optional<std::uint64_t> bytes = numberIn(*limit);
  if (!bytes) return std::nullopt;
  return static_cast<std::size_t>(std::min<std::uint64_t>(*bytes, SIZE_MAX));
}

// Calls `visit(directory, version)` for the group that holds the process
// and for each group above it up to the one that a mount shows at its
// root, in each hierarchy that holds `controller`, under each mount that
// shows the group.
template <typename Visit>
void forEachGroupUp(const std::vector<Group>& groups, const std::vector<Mount>& mounts,
                    std::string_view controller, Visit visit) {
  for (const Group& group : groups) {
    if (!holdsController(group, controller)) continue;
    for (const Mount& mount : mounts) {
      if (mount.version != group.version || !holdsController(mount, controller)) continue;
      const std::optional<std::string> directory = directoryOf(group, mount);
      if (!directory) continue;
      for (std::string at = *directory;;) {
        visit(at, group.version);
        const std::size_t parent = at.rfind('/');
        if (at.size() <= mount.mountPoint.size() || parent == std::string::npos) break;
        at.resize(parent);
      }
    }
  }
}

}  // namespace

GroupLimits groupLimits(const std::string& procSelf) {
  const std::optional<std::string> cgroupFile = contentsOf(procSelf + "/cgroup");
  const std::optional<std::string> mountinfoFile = contentsOf(procSelf + "/mountinfo");
  if (!cgroupFile || !mountinfoFile) return {};
  const std::vector<Group> groups = groupsOf(*cgroupFile);
  const std::vector<Mount> mounts = mountsOf(*mountinfoFile);
  GroupLimits limits;
  forEachGroupUp(groups, mounts, "cpu", [&limits](const std::string& directory, Version version) {
    if (const std::optional<unsigned> cpus = cpusAt(directory, version)) {
      limits.cpus = limits.cpus == 0 ? *cpus : std::min(limits.cpus, *cpus);
    }
  });
  forEachGroupUp(groups, mounts, "memory",
                 [&limits](const std::string& directory, Version version) {
                   if (const std::optional<std::size_t> bytes = memoryBytesAt(directory, version)) {
                     limits.memoryBytes = std::min(limits.memoryBytes, *bytes);
                   }
                 });
  return limits;
}

}  // namespace declsift::batch
