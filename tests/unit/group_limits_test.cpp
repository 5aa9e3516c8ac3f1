/*
 * Checks how groupLimits works out a process's CPU count and memory bound from its cgroup and
 * mountinfo files. Each row of a table becomes a scratch tree with those two files under proc and
 * the groups' control files where the mounts point; groupLimits then gets the tree's proc
 * directory, and both of its results are compared with the row's. A second test takes the files
 * away and expects the two values that mean no limit.
 */
#include "batch/group_limits.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "scratch_tree.h"

namespace declsift::batch {
namespace {

// A process's "cgroup" and "mountinfo" files and the control files of its
// groups, in a scratch tree: "@" in the texts stands for the tree's root.
struct LimitCase {
  const char* name;
  std::string cgroup;
  // Of the three kinds of text only this one passes through rooted(), so an "@" in the cgroup text
  // or in a control file would be written as it stands.
  std::string mountinfo;
  // From a path below the tree's root to the file's text. Some rows add files that must be left
  // unread.
  std::map<std::string, std::string> files;
  // Zero when no CPU quota applies. Otherwise it is quota over period, rounded up: 150000 / 100000
  // gives 2, and 50000 / 100000 gives 1.
  unsigned cpus;
  // SIZE_MAX means no memory limit. As the default it lets the CPU rows leave the member out, and
  // they still check that no memory limit is made up.
  std::size_t memoryBytes = SIZE_MAX;
};

// The "/" before the mount point is the part of the hierarchy that the mount shows. Here it is the
// whole of it, so group /pod/app lies at v2/pod/app.
constexpr const char* kV2Mount = "30 1 0:26 / @/v2 rw,nosuid - cgroup2 cgroup2 rw\n";
// For v1 the controller is named in the options at the end of the line.
constexpr const char* kV1CpuMount = "31 1 0:27 / @/cpu rw - cgroup cgroup rw,cpu\n";
constexpr const char* kV1MemoryMount = "32 1 0:28 / @/memory rw - cgroup cgroup rw,memory\n";
constexpr std::size_t kMiB = std::size_t{1} << 20;

// The mount points in mountinfo must be the real paths of the tree, which are known only once the
// tree exists. The root is added whole and not searched again, so an "@" within it does no harm.
std::string rooted(const std::string& text, const std::string& root) {
  std::string result;
  for (char c : text) {
    if (c == '@') {
      result += root;
    } else {
      result += c;
    }
  }
  return result;
}

// A group's directory is its path less the part that the mount shows: with /docker/abc mounted,
// group /docker/abc is the mount point itself, while /other is not below it and gives no limit.
// The least value on the way up wins: 800000 in the group and 300000 in its parent, both over
// 100000, give 3 and not 8.
TEST(GroupLimits, ReadsTheLeastLimitsOfTheGroupAndTheGroupsAboveIt) {
  const LimitCase cases[] = {
      {"v2, the group's own quota, rounded up; a file above the mount is not read",
       "0::/pod/app\n", kV2Mount,
       {{"v2/pod/app/cpu.max", "150000 100000\n"}, {"cpu.max", "1000 100000\n"}}, 2},
      {"v2, no quota anywhere", "0::/pod/app\n", kV2Mount,
       {{"v2/pod/app/cpu.max", "max 100000\n"}, {"v2/pod/cpu.max", "max 100000\n"}}, 0},
      {"v2, a parent's quota bounds a group without one", "0::/pod/app\n", kV2Mount,
       {{"v2/pod/app/cpu.max", "max 100000\n"}, {"v2/pod/cpu.max", "300000 100000\n"}}, 3},
      {"v2, the tighter of the group's and its parent's", "0::/pod/app\n", kV2Mount,
       {{"v2/pod/app/cpu.max", "800000 100000\n"}, {"v2/pod/cpu.max", "300000 100000\n"}}, 3},
      {"v2, less than a CPU is one", "0::/\n", kV2Mount, {{"v2/cpu.max", "50000 100000\n"}}, 1},
      {"v2, a quota that is no number", "0::/\n", kV2Mount, {{"v2/cpu.max", "half 100000\n"}}, 0},
      {"v2, no period", "0::/\n", kV2Mount, {{"v2/cpu.max", "150000\n"}}, 0},
      {"v1, cpu and cpuacct mounted together, the mount showing the container's group",
       "5:cpu,cpuacct:/docker/abc\n4:memory:/docker/abc\n",
       "31 1 0:27 /docker/abc @/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n",
       {{"cpu,cpuacct/cpu.cfs_quota_us", "400000\n"}, {"cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       4},
      {"v1, no quota (-1)", "3:cpu:/job\n", kV1CpuMount,
       {{"cpu/job/cpu.cfs_quota_us", "-1\n"}, {"cpu/job/cpu.cfs_period_us", "100000\n"}}, 0},
      {"v1, a group that the mount does not show", "3:cpu:/other\n",
       "31 1 0:27 /docker/abc @/cpu rw - cgroup cgroup rw,cpu\n",
       {{"cpu/cpu.cfs_quota_us", "100000\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}}, 0},
      {"v1 and v2 side by side, the limit on v1's cpu controller",
       "3:cpu:/job\n0::/job\n", std::string(kV1CpuMount) + kV2Mount,
       {{"cpu/job/cpu.cfs_quota_us", "250000\n"}, {"cpu/job/cpu.cfs_period_us", "100000\n"},
        {"v2/job/cgroup.procs", ""}},
       3},
      {"a mount point with a blank, escaped", "3:cpu:/job\n",
       "31 1 0:27 / @/cpu\\040set rw - cgroup cgroup rw,cpu\n",
       {{"cpu set/job/cpu.cfs_quota_us", "100000\n"}, {"cpu set/job/cpu.cfs_period_us", "100000\n"}},
       1},
      {"optional fields before the separator", "0::/a\n",
       "30 1 0:26 / @/v2 rw,nosuid shared:9 master:2 - cgroup2 cgroup2 rw\n",
       {{"v2/a/cpu.max", "200000 100000\n"}}, 2},
      {"a hierarchy without the cpu controller", "3:memory:/job\n", kV1MemoryMount,
       {{"memory/job/cpu.cfs_quota_us", "100000\n"}, {"memory/job/cpu.cfs_period_us", "100000\n"}},
       0},
      {"v2, the group's memory limit; a file above the mount is not read", "0::/pod/app\n",
       kV2Mount, {{"v2/pod/app/memory.max", "67108864\n"}, {"memory.max", "1048576\n"}}, 0,
       64 * kMiB},
      {"v2, a parent's memory limit bounds a group without one", "0::/pod/app\n", kV2Mount,
       {{"v2/pod/app/memory.max", "max\n"}, {"v2/pod/memory.max", "134217728\n"}}, 0, 128 * kMiB},
      {"v2, the tighter memory limit, beside a CPU quota", "0::/pod/app\n", kV2Mount,
       {{"v2/pod/app/memory.max", "33554432\n"},
        {"v2/pod/memory.max", "134217728\n"},
        {"v2/pod/cpu.max", "200000 100000\n"}},
       2, 32 * kMiB},
      {"v2, no memory limit anywhere", "0::/pod\n", kV2Mount,
       {{"v2/pod/memory.max", "max\n"}}, 0},
      {"v1, a container's memory group, the mount showing it", "4:memory:/docker/abc\n",
       "32 1 0:28 /docker/abc @/memory rw - cgroup cgroup rw,memory\n",
       {{"memory/memory.limit_in_bytes", "268435456\n"}}, 0, 256 * kMiB},
      {"v1, no memory limit: the kernel's largest", "4:memory:/job\n", kV1MemoryMount,
       {{"memory/job/memory.limit_in_bytes", "9223372036854771712\n"}}, 0,
       std::size_t{9223372036854771712u}},
      {"v1, cpu and memory in hierarchies of their own", "3:cpu:/job\n4:memory:/job\n",
       std::string(kV1CpuMount) + kV1MemoryMount,
       {{"cpu/job/cpu.cfs_quota_us", "100000\n"},
        {"cpu/job/cpu.cfs_period_us", "100000\n"},
        {"cpu/job/memory.limit_in_bytes", "1048576\n"},
        {"memory/job/memory.limit_in_bytes", "16777216\n"},
        {"memory/job/cpu.cfs_quota_us", "50000\n"},
        {"memory/job/cpu.cfs_period_us", "100000\n"}},
       1, 16 * kMiB},
  };
  for (const LimitCase& limitCase : cases) {
    SCOPED_TRACE(limitCase.name);
    // Rows use the same paths, v2/pod/app/cpu.max for one, so a tree shared between them would
    // carry one row's limits into the next.
    ScratchTree tree;
    tree.file("proc/cgroup", limitCase.cgroup);
    tree.file("proc/mountinfo", rooted(limitCase.mountinfo, tree.root()));
    for (const auto& [path, text] : limitCase.files) tree.file(path, text);
    const GroupLimits limits = groupLimits(tree.path("proc"));
    EXPECT_EQ(limits.cpus, limitCase.cpus);
    // Compared in the CPU rows too, just as cpus is in the memory rows, so a limit that leaks from
    // one kind to the other shows.
    EXPECT_EQ(limits.memoryBytes, limitCase.memoryBytes);
  }
}

TEST(GroupLimits, NoneWhereTheProcessFilesCannotBeRead) {
  ScratchTree tree;
  // Holds the tree by reference, so that each call sees the files written before it.
  const auto expectNone = [&tree] {
    const GroupLimits limits = groupLimits(tree.path("proc"));
    EXPECT_EQ(limits.cpus, 0u);
    EXPECT_EQ(limits.memoryBytes, SIZE_MAX);
  };
  // Neither file is there yet.
  expectNone();
  tree.file("proc/cgroup", "0::/\n");
  // The group is known now, but without mountinfo there is no mount point under which to look for
  // its control files.
  expectNone();
}

}  // namespace
}  // namespace declsift::batch
