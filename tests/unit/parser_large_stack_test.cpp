// runWithStackFor: the parse gets a stack that holds the deepest nesting its
// input allows, and failures come back to the caller.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "source/position_table.h"
#include "source/thread_with_stack.h"
#include "syntax/error_list.h"
#include "syntax/large_stack.h"
#include "syntax/parser.h"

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
  runWithStackFor(100'000, [&] { result = descend(100'000); });
  EXPECT_EQ(result, 0);
}

TEST(LargeStack, RethrowsWhatTheTaskThrows) {
  EXPECT_THROW(runWithStackFor(1'000'000, [] { throw std::runtime_error("sink failed"); }),
               std::runtime_error);
  EXPECT_THROW(runWithStackFor(0, [] { throw std::runtime_error("sink failed"); }),
               std::runtime_error);
}

TEST(LargeStack, SmallInputStaysOnTheCallingThread) {
  pthread_t caller = pthread_self();
  bool same = false;
  runWithStackFor(64, [&] { same = pthread_equal(caller, pthread_self()) != 0; });
  EXPECT_TRUE(same);
}

// Where a long task's frame lies, and on which thread it runs.
struct TaskPlace {
  pthread_t thread{};
  std::uintptr_t frame = 0;
};

TaskPlace placeOfLargeTask() {
  TaskPlace place;
  runWithStackFor(1'000'000, [&] {
    place.thread = pthread_self();
    place.frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  });
  return place;
}

// Whether `address` lies on the calling thread's own stack, which for a
// thread other than the main one is as large as it was made.
bool onThisThreadsStack(std::uintptr_t address) {
  pthread_attr_t attributes;
  EXPECT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
  void* lowest = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(pthread_attr_getstack(&attributes, &lowest, &size), 0);
  pthread_attr_destroy(&attributes);
  const auto bottom = reinterpret_cast<std::uintptr_t>(lowest);
  return address >= bottom && address < bottom + size;
}

// A long task runs on the calling thread, on a stack that is not the
// thread's own: the same one for each task of that thread, another one for
// another thread alive beside it.
TEST(LargeStack, EachCallerRunsLongTasksItselfOnAStackItKeeps) {
  TaskPlace first, second, other;
  bool firstOnOwnStack = true;
  bool firstOnThisThread = false;
  std::thread([&] {
    first = placeOfLargeTask();
    second = placeOfLargeTask();
    firstOnOwnStack = onThisThreadsStack(first.frame);
    firstOnThisThread = pthread_equal(first.thread, pthread_self()) != 0;
    std::thread([&] { other = placeOfLargeTask(); }).join();
  }).join();
  EXPECT_TRUE(firstOnThisThread);
  EXPECT_FALSE(firstOnOwnStack);
  EXPECT_EQ(first.frame, second.frame);
  EXPECT_NE(first.frame, other.frame);
}

// A task on the large stack that starts a long task of its own runs it
// there, deep and given back as any other, and leaves the rest of the
// process as it was.
TEST(LargeStack, ALongTaskInsideALongTaskRunsOnTheSameStack) {
  auto nested = [] {
    const std::vector<int> heap(1 << 20, 7);
    int result = -1;
    runWithStackFor(1'000'000, [&] {
      runWithStackFor(1'000'000, [&] { result = descend(100'000); });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::count(heap.begin(), heap.end(), 7), 1 << 20);
  };
  nested();
  std::thread(nested).join();
}

// A child after fork() has a copy of the forking thread's large stack.
TEST(LargeStack, ChildProcessAfterForkRunsDeepTasks) {
  placeOfLargeTask();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int result = -1;
    runWithStackFor(100'000, [&] { result = descend(100'000); });
    ::_exit(result == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A deep task touches 100 MB of stack; the kept stack must not hold on to
// it afterwards.
TEST(LargeStack, GivesBackTheStackOfADeepTask) {
  placeOfLargeTask();
  const std::size_t before = residentBytes();
  int result = -1;
  runWithStackFor(1'000'000, [&] { result = descend(100'000); });
  EXPECT_EQ(result, 0);
  EXPECT_LT(residentBytes(), before + (std::size_t{50} << 20));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// A thread whose own stack is as large as the large stack (the batch run's
// workers) runs a long input itself, and gives back what a deep task used.
TEST(LargeStack, ACallerWithAsLargeAStackRunsLongInputItself) {
  if (kSanitized) GTEST_SKIP() << "sanitizer builds keep a larger stack for the parser";
  bool same = false;
  int result = -1;
  std::size_t before = 0, after = 0;
  {
    source::ThreadWithStack thread(std::size_t{1} << 30, std::size_t{1} << 30, [&] {
      const pthread_t caller = pthread_self();
      runWithStackFor(4'000'000, [&] { same = pthread_equal(caller, pthread_self()) != 0; });
      before = residentBytes();
      runWithStackFor(1'000'000, [&] { result = descend(100'000); });
      after = residentBytes();
    });
  }
  EXPECT_TRUE(same);
  EXPECT_EQ(result, 0);
  EXPECT_LT(after, before + (std::size_t{50} << 20));
}

std::size_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Runs in the child: a large task without a limit gets a large stack that
// reserves a gigabyte; once a limit below that is set, a task that a stack
// reserved afresh could run must still run.
[[noreturn]] void allocateAfterTheLimitIsLowered() {
  const std::size_t before = addressSpaceInUse();
  runWithStackFor(1'000'000, [] {});
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = before + (std::size_t{256} << 20);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
  std::size_t allocated = 0;
  runWithStackFor(1'000'000, [&] { allocated = std::string(std::size_t{64} << 20, 'x').size(); });
  ::_exit(allocated == std::size_t{64} << 20 ? 0 : 1);
}

TEST(LargeStackDeathTest, AStackKeptFromBeforeALimitLeavesTheHeapItsRoom) {
#ifdef DECLSIFT_NO_MEMORY_LIMITS
  GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
  EXPECT_EXIT(allocateAfterTheLimitIsLowered(), testing::ExitedWithCode(0), "");
}

class IgnoringSink final : public DeclarationSink {
 public:
  void declaration(const Decl&) override {}
};

// Files whose whole length is one nesting shape, from small (parsed on the
// calling thread's own stack) to large (parsed on its large stack): none
// may overflow whichever stack it gets.
TEST(LargeStack, DeepestShapesOfEverySizeParse) {
  struct Shape {
    const char* name;
    std::string open, middle, close;
  };
  const Shape shapes[] = {
      {"parentheses", "var x = ", "(", "1"},
      {"function literals", "var x = ", "func(){", "}"},
      {"blocks", "func f() {", "{", "}"},
      {"labels", "func f() {\n", "L: ", "\n}"},
      {"composite literals", "var x = []T", "{", "}"},
  };
  for (const Shape& shape : shapes) {
    for (std::size_t bytes : {512u, 2048u, 8192u, 32768u}) {
      std::string source = "package p\n" + shape.open;
      while (source.size() < bytes) source += shape.middle;
      source += shape.close;
      source::PositionTable table("deep.go", static_cast<source::Offset>(source.size()));
      ErrorList errors(table);
      IgnoringSink sink;
      parseFile(source, table, errors, sink);
      SUCCEED() << shape.name << " at " << bytes << " bytes";
    }
  }
}

}  // namespace
}  // namespace declsift::syntax
