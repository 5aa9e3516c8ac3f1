#pragma once

#include <cstddef>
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
// be made, `task` runs in the calling thread.
void runWithStackFor(std::size_t inputBytes, const std::function<void()>& task);

}  // namespace declsift::syntax
