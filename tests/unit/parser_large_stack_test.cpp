// runWithLargeStack: the parse runs on a thread whose stack holds far more
// than the usual 8 MiB, and failures come back to the caller.

#include <gtest/gtest.h>

#include <stdexcept>

#include "syntax/large_stack.h"

namespace declsift::syntax {
namespace {

// About a kilobyte of stack per call, which the compiler cannot fold away.
int descend(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == 0) return frame[0];
  return descend(depth - 1) + frame[0] - static_cast<char>(depth);
}

TEST(LargeStack, HoldsRecursionFarBeyondTheDefaultStack) {
  // 100,000 kilobyte frames: over ten times an ordinary thread's stack.
  int result = -1;
  runWithLargeStack([&] { result = descend(100'000); });
  EXPECT_EQ(result, 0);
}

TEST(LargeStack, RethrowsWhatTheTaskThrows) {
  EXPECT_THROW(runWithLargeStack([] { throw std::runtime_error("sink failed"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace declsift::syntax
