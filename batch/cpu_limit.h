#pragma once

// The CPU time that a container lets the process have. A container (a
// Kubernetes pod's CPU limit, `docker run --cpus`) bounds it by a control
// group's bandwidth, a quota of CPU time per period, rather than by the
// CPUs that the process may run on, which stay all of the machine's: a run
// with a worker per CPU there would hold a worker's memory for each CPU of
// the host and get no more done than with as many workers as the quota
// holds CPUs.

#include <string>

namespace declsift::batch {

// The least CPU bandwidth limit of the control group that holds the
// process and of each group above it that the process can see, in whole
// CPUs rounded up (a quota of 150 ms per 100 ms is 2): cgroup v2's cpu.max
// and v1's cpu.cfs_quota_us over cpu.cfs_period_us. 0 when no group sets a
// limit or none can be read. `procSelf` holds the process's "cgroup" and
// "mountinfo" files; tests name files of their own.
unsigned cpuLimit(const std::string& procSelf = "/proc/self");

}  // namespace declsift::batch
