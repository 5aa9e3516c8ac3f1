#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace declsift::syntax {

// Runs `task` to completion with a stack large enough for the deepest
// syntax the parser accepts. Parsing `inputBytes` bytes can nest no deeper
// than the input is long, so when the calling thread has room for that, or
// a stack as large as the large one below, the task runs right here;
// otherwise the calling thread switches to a large reserved stack of its
// own for it and back when it ends (only what is used gets committed, and
// the stack that a long task used is given back when it ends, on either
// stack). Each calling thread keeps that stack for its life; a change of
// the memory limit (source::memoryLimit) replaces it with one that suits
// the new limit. An exception that leaves `task` is rethrown from here.
// Under a memory limit the large stack takes at most an eighth of the
// limit, and the main thread's own stack counts as having no room. When no
// large stack can be reserved, `task` runs on the calling thread's own,
// which may then be too small for the deepest input: see stackFloor. The
// calling thread's stack is looked up once per thread; the limits only for
// an input long enough for them to matter, and on the main thread.
void runWithStackFor(std::size_t inputBytes, const std::function<void()>& task);

// The lowest address that the calling thread's stack may reach with room
// to spare for the C library and for reporting a failure. A parse whose
// stack comes down to it ends with std::bad_alloc rather than overflowing:
// its stack is as short of memory as a full heap.
std::uintptr_t stackFloor();

}  // namespace declsift::syntax
