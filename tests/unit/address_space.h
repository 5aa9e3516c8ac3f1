#pragma once

// The address space that this process uses now, for tests that set a limit
// a little above it.

#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace declsift {

inline std::size_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace declsift
