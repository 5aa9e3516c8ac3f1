#pragma once

#include <cstddef>

namespace declsift::batch {

// Each thread that allocates may get a malloc arena of its own, which
// reserves 64 MB of address space; under an address-space limit that is
// taken from the files. A program calls this once at start, before its
// threads, to keep the arenas to an eighth of the limit, as the stacks are.
// Without a limit it does nothing.
void boundMallocArenas();

// For a program that describes one file and exits, at its start, in place
// of boundMallocArenas. Its threads take turns, so one arena, the main
// one, costs them no waiting. A thread's own arena grows its heap by no
// more than each request lacks, with an mprotect call each time (some
// 2,000 for a 30 MB file); the main arena grows by its top pad beyond each
// request, which without a memory limit (source::memoryLimit) is raised to
// 16 MB, address space only until it is touched. Under a limit the pad
// stays as glibc sets it: a heap that asks for 16 MB more than it needs
// would run out that much short of the limit.
//
// `fileBytes` is the size of that file as far as it is known (0 when it is
// not). The parse of a large file touches tens of megabytes of fresh heap
// in small blocks, and each 4 kB page costs a page fault on its first
// touch. So without a limit a file of 4 MB or more gets a heap made ready
// for all of its parse before anything touches it: a top pad of twice the
// file, grown at once and advised into huge pages, and blocks of up to
// 32 MB taken from it rather than mapped one by one. A smaller file keeps
// 4 kB pages: it touches too few of them for huge pages to pay.
void shareOneGrowingArena(std::size_t fileBytes);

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

// A thread's own arena grows its heap with an mprotect call for each step
// past the most that the heap has held, and mprotect takes the process's
// memory map for writing: meanwhile every other thread's page fault waits
// (reading a file into a fresh buffer faults), and the change is flushed
// from every CPU that runs one of them. Over the Go tree at 15 jobs that
// was some 450 calls, and the page faults that waited for them a third of
// the times that the run's threads waited. Called at the start of a
// worker, this grows the thread's heap by 16 MB at once and frees it
// again: the blocks are never written, so they take no memory, and the
// heap grows back as far without another call. Without effect where
// fixMmapThreshold was not called (larger blocks would be mapped instead)
// and under a memory limit (source::memoryLimit), which counts those
// pages.
void growThreadHeapAhead();

}  // namespace declsift::batch
