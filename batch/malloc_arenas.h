#pragma once

namespace declsift::batch {

// Each thread that allocates may get a malloc arena of its own, which
// reserves 64 MB of address space; under an address-space limit that is
// taken from the files. A program calls this once at start, before its
// threads, to keep the arenas to an eighth of the limit, as the stacks are.
// Without a limit it does nothing.
void boundMallocArenas();

// glibc raises its mmap threshold to the size of each mapped block freed
// (up to 32 MB), and the threshold above which an arena gives the free
// memory at its top back to the system to twice that: once the largest
// file's buffers are freed, every later buffer as large comes from the
// arena of the thread that asked, and that arena keeps the memory after
// the file. So over a tree in which every worker meets a large file, each
// keeps the memory of the largest it met. A program of many threads calls
// this once at start to fix the mmap threshold, which keeps both where
// they start: blocks from 4 MB up are mapped and given back when freed,
// and an arena gives back what is free at its top beyond glibc's 128 kB.
// The threshold sits above the files of most trees rather than just above
// the parser's 64 kB blocks: mapping every buffer from 256 kB up gave a
// third more page faults for the same peak over 16 copies of the Go tree.
void fixMmapThreshold();

}  // namespace declsift::batch
