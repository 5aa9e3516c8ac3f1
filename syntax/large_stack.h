#pragma once

#include <functional>

namespace declsift::syntax {

// Runs `task` to completion on a thread with a stack large enough for the
// deepest syntax the parser accepts (the memory is reserved, and only what
// is used gets committed). An exception that leaves `task` is rethrown in
// the calling thread. When no such thread can be made, `task` runs in the
// calling thread.
void runWithLargeStack(const std::function<void()>& task);

}  // namespace declsift::syntax
