#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace declsift::syntax {

// Runs `task` to completion with a stack large enough for the deepest
// syntax the parser accepts. Parsing `inputBytes` bytes can nest no deeper
// than the input is long, so when the calling thread has room for that, the
// task runs right here; otherwise it runs on a thread with a large reserved
// stack (only what is used gets committed, and a deep task's stack is given
// back when it ends). Starting that thread costs about as much as parsing a
// small file, which is what most files are, so each calling thread keeps
// one for its life and hands it one task at a time; a change of the
// address-space limit replaces it with one whose stack suits the new limit. An exception that
// leaves `task` is rethrown in the calling thread. Under an address-space
// limit that thread's stack takes at most an eighth of the limit, and the
// main thread's stack counts as having no room. When no such thread can be
// made, `task` runs in the calling thread, whose stack may then be too
// small for the deepest input: see stackFloor.
void runWithStackFor(std::size_t inputBytes, const std::function<void()>& task);

// Makes the C++ runtime give the calling thread, now, the thread-local
// storage that throwing an exception needs. glibc allocates a thread's
// storage of a library loaded by dlopen() (the C++ runtime, inside a Python
// extension) on its first use, and ends the process when that allocation
// fails: were the first use the throw of std::bad_alloc, it would fail for
// certain. Each thread that parses calls it before it allocates much;
// runWithStackFor does so for its caller and its own threads.
void claimExceptionStorage();

// The stack that each of `threads` threads should reserve, `wanted` at
// most. A stack's reservation counts against an address-space limit just as
// the heap does, and the heap is what a large file needs: several bytes per
// input byte. So under a limit the stacks together take an eighth of it at
// most, and a higher limit never leaves the heap less room. A parse whose
// stack turns out too small for its input ends at stackFloor.
std::size_t stackBytesWithinLimit(std::size_t wanted, std::size_t threads);

// The lowest address that the calling thread's stack may reach with room
// to spare for the C library and for reporting a failure. A parse whose
// stack comes down to it ends with std::bad_alloc rather than overflowing:
// its stack is as short of memory as a full heap.
std::uintptr_t stackFloor();

}  // namespace declsift::syntax
