#pragma once

// The room that a memory limit leaves for stacks, which the parser's large
// stack and the batch run's workers share, and threads whose stack size is
// chosen, which the batch run starts.

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace declsift::source {

// The address-space limit (`ulimit -v`) in bytes; the largest size_t when
// there is none. It counts every mapping, also address space reserved with
// no access, such as each malloc arena's.
std::size_t addressSpaceLimit();

// The memory limit: the lower of the address-space limit and the data limit
// (`ulimit -d`), in bytes; the largest size_t when there is neither. The
// data limit counts the heap, every thread's stack but the main one's and
// every other private writable mapping, whether touched or not; so under
// either limit, memory reserved ahead is memory that the rest of the run
// cannot have.
std::size_t memoryLimit();

// The stack that each of `threads` threads should reserve, `wanted` at
// most. A stack's reservation counts against a memory limit just as the
// heap does, and the heap is what a large file needs: several bytes per
// input byte. So under a limit the stacks together take an eighth of it at
// most, and a higher limit never leaves the heap less room. A parse whose
// stack turns out too small for its input ends at syntax::stackFloor.
std::size_t stackBytesWithinLimit(std::size_t wanted, std::size_t threads);

// Of `threads` threads that need `leastStackBytes` of stack each, how many
// fit in that eighth of a memory limit; at least one. A thread made beyond
// it would take its stack from the heap, which may then not even have the
// few bytes that the thread's own start needs (glibc ends the process when
// it cannot give a thread the thread-local storage of a library loaded by
// dlopen()).
std::size_t threadsWithinLimit(std::size_t threads, std::size_t leastStackBytes);

// Makes the C++ runtime give the calling thread, now, the thread-local
// storage that throwing an exception needs. glibc allocates a thread's
// storage of a library loaded by dlopen() (the C++ runtime, inside a Python
// extension) on its first use, and ends the process when that allocation
// fails: were the first use the throw of std::bad_alloc, it would fail for
// certain. Each thread that parses calls it before it allocates much;
// ThreadWithStack does so for its threads.
void claimExceptionStorage();

// A joinable thread that runs `body` on a stack of `stackBytes`, or where
// the system grants no stack that large, on the largest of its halves down
// to `leastStackBytes` that it grants; std::thread cannot choose a stack.
// Only the pages a stack uses are committed. Throws std::system_error when
// no thread can be made. Destroying it joins the thread.
class ThreadWithStack {
 public:
  ThreadWithStack(std::size_t stackBytes, std::size_t leastStackBytes, std::function<void()> body);
  ~ThreadWithStack();
  ThreadWithStack(const ThreadWithStack&) = delete;
  ThreadWithStack& operator=(const ThreadWithStack&) = delete;

 private:
  static void* run(void* self);

  std::function<void()> body_;
  pthread_t thread_{};
};

}  // namespace declsift::source
