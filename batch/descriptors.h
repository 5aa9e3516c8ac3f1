#pragma once

// The file descriptors that a batch run may hold at once: its walk keeps
// directories open, its workers the file each reads, and the run the
// directories whose files wait for a worker. Each takes its share
// of what the process may still open, so that a low limit (ulimit -n) slows
// the run down instead of failing files with "too many open files".

#include <cstddef>

namespace declsift::batch {

// The descriptors that the process may still open: its limit
// (RLIMIT_NOFILE) less those open now.
std::size_t freeDescriptors();

// Of `free` descriptors, those that a walk may keep for its directories, at
// least 2 (the named directory and the one being read).
std::size_t walkDescriptors(std::size_t free);

// Of `free` descriptors, the files that workers may read at once beside a
// walk and one directory held for the files found in it, at least 1.
std::size_t readDescriptors(std::size_t free);

// Of `free` descriptors, the directories that a run may hold open for the
// files found in them that wait for a worker (see HeldDirectory), beside a
// walk and `readers` files read at once, at least 1 and at most 64.
std::size_t heldDirectoryDescriptors(std::size_t free, std::size_t readers);

}  // namespace declsift::batch
