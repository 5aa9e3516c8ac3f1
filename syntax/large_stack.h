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
// one for its life and hands it one task at a time. An exception that
// leaves `task` is rethrown in the calling thread. When no such thread can
// be made, `task` runs in the calling thread, whose stack may then be too
// small for the deepest input: see stackFloor.
void runWithStackFor(std::size_t inputBytes, const std::function<void()>& task);

// The lowest address that the calling thread's stack may reach with room
// to spare for the C library and for reporting a failure. A parse whose
// stack comes down to it ends with std::bad_alloc rather than overflowing:
// its stack is as short of memory as a full heap.
std::uintptr_t stackFloor();

}  // namespace declsift::syntax
