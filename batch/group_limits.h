#pragma once

// The limits that a container sets the process through its control groups.
// A container (a Kubernetes pod's limits, `docker run --cpus --memory`)
// bounds CPU time by a quota per period rather than by the CPUs that the
// process may run on, which stay all of the machine's, and memory by a
// limit past which the kernel kills rather than failing an allocation. A
// run with a worker per CPU there would hold a worker's memory for each
// CPU of the host, get no more done than with as many workers as the quota
// holds CPUs, and be killed where the memory limit is less than those
// workers take.

#include <cstddef>
#include <cstdint>
#include <string>

namespace declsift::batch {

struct GroupLimits {
  // The least CPU bandwidth limit in whole CPUs rounded up (a quota of
  // 150 ms per 100 ms is 2): cgroup v2's cpu.max and v1's cpu.cfs_quota_us
  // over cpu.cfs_period_us. 0 when no group sets one.
  unsigned cpus = 0;
  // The least memory limit in bytes: v2's memory.max and v1's
  // memory.limit_in_bytes (whose "no limit" is a number near 2^63).
  // SIZE_MAX when no group sets one.
  std::size_t memoryBytes = SIZE_MAX;
};

// The limits of the control group that holds the process and of each group
// above it that the process can see: a group's limit bounds every group
// below it. None where nothing can be read. `procSelf` holds the process's
// "cgroup" and "mountinfo" files; tests name files of their own.
GroupLimits groupLimits(const std::string& procSelf = "/proc/self");

}  // namespace declsift::batch
