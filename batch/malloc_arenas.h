#pragma once

namespace declsift::batch {

// Each thread that allocates may get a malloc arena of its own, which
// reserves 64 MB of address space; under an address-space limit that is
// taken from the files. A program calls this once at start, before its
// threads, to keep the arenas to an eighth of the limit, as the stacks are.
// Without a limit it does nothing.
void boundMallocArenas();

// glibc raises its mmap threshold to the size of each mapped block freed
// (up to 32 MB): once the largest file's buffers are freed, every later
// buffer as large comes from the arena of the thread that asked, and that
// arena keeps the memory after the file. So over a tree in which every
// worker meets a large file, each keeps the memory of the largest it met.
// A program of many threads calls this once at start to fix the threshold
// where each block of that size is mapped and given back when freed; the
// parser's 64 kB blocks stay below it, in the arenas.
void fixMmapThreshold();

}  // namespace declsift::batch
