#include "syntax/large_stack.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "source/thread_with_stack.h"

// The top of the main thread's stack, recorded by the C library at start.
extern "C" void* __libc_stack_end;

namespace declsift::syntax {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define DECLSIFT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define DECLSIFT_SANITIZED 1
#endif
#endif

// Sanitizers make every frame several times larger.
#ifdef DECLSIFT_SANITIZED
constexpr std::size_t kStackBytes = std::size_t{8} << 30;
#else
constexpr std::size_t kStackBytes = std::size_t{1} << 30;
#endif
// A thread's stack is reserved whole when the thread is made, so even a
// small one is certain where the calling thread's might not be (see
// stackLeft).
constexpr std::size_t kSmallestStackBytes = std::size_t{1} << 20;

// Stack the parser may use per input byte. The deepest shapes (nested
// parentheses, function literals, blocks) measure under 250 bytes per byte
// in an optimised build; debug and sanitizer builds use several times that.
#if defined(DECLSIFT_SANITIZED)
constexpr std::size_t kStackBytesPerInputByte = 16384;
#elif defined(NDEBUG)
constexpr std::size_t kStackBytesPerInputByte = 1024;
#else
constexpr std::size_t kStackBytesPerInputByte = 4096;
#endif
// Kept free below the parser for the sink and the C library.
constexpr std::size_t kStackReserve = std::size_t{512} << 10;

using source::memoryLimit;

// Where the calling thread's stack ends. A thread's stack never moves, so
// it is looked up once per thread: the look-up costs several system calls,
// as many as reading a small file.
struct ThisThreadStack {
  // The main thread's stack grows on demand (see stackLeft).
  bool isMain = false;
  // The lowest address of another thread's stack; 0 when unknown.
  std::uintptr_t bottom = 0;
};

ThisThreadStack lookUpThisThreadStack() {
  ThisThreadStack stack;
  if (::gettid() == ::getpid()) {
    stack.isMain = true;
    return stack;
  }
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return stack;
  void* lowest = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
    stack.bottom = reinterpret_cast<std::uintptr_t>(lowest);
  }
  pthread_attr_destroy(&attributes);
  return stack;
}

const ThisThreadStack& thisThreadStack() {
  thread_local const ThisThreadStack stack = lookUpThisThreadStack();
  return stack;
}

// Stack bytes certainly left below the caller's frame; 0 when unknown.
std::size_t stackLeft() {
  char marker;
  auto here = reinterpret_cast<std::uintptr_t>(&marker);
  const ThisThreadStack& stack = thisThreadStack();
  if (stack.isMain) {
    // The main thread's stack grows on demand up to its resource limit.
    // Under an address-space limit every page it grows by competes with the
    // heap, and a page that cannot be had is a crash, not an error; so none
    // of that growth is counted on there. A data limit leaves that growth
    // alone, but under it too a long input belongs on a stack reserved
    // within the limit (see fitsOnThisStack), which the main thread's is
    // not. The limits may change at any time, so they are read on every
    // call.
    if (memoryLimit() != SIZE_MAX) return 0;
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    auto top = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
    std::size_t used = top > here ? top - here : 0;
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
  }
  return stack.bottom != 0 && here > stack.bottom ? here - stack.bottom : 0;
}

// Even under the tightest limit a thread gets the smallest stack, which is
// certain, before the calling thread's is tried.
std::size_t largestStackBytes() {
  return std::max(source::stackBytesWithinLimit(kStackBytes, 1), kSmallestStackBytes);
}

// Under a memory limit every stack reserved is heap lost, so a thread's
// own stack, reserved whole and so certain, is used whatever the input:
// only a parse nested too deeply for it needs more, and that one ends at
// stackFloor. An input short enough for the stack without a limit
// fits under any, so the limit is read only for a longer one. A calling
// thread whose stack is as large as the large stack's (the batch run's
// workers) has no use for that: any input fits there as well as it would
// on the large stack.
bool fitsOnThisStack(std::size_t inputBytes) {
  const std::size_t left = stackLeft();
  if (left <= kStackReserve) return false;
  if (inputBytes < (left - kStackReserve) / kStackBytesPerInputByte) return true;
  return memoryLimit() != SIZE_MAX || left + kStackReserve >= largestStackBytes();
}

// Below this an input cannot nest deep enough for its stack to matter.
constexpr std::size_t kReleaseAfterInputBytes = std::size_t{64} << 10;

// A deep parse commits the stack it touched; a thread that goes on keeps
// no more of it than the frames it is in, so that memory goes back once the
// task is over, as it would when a thread of its own ended. The main
// thread's stack is left as it is.
void releaseUsedStack() {
  const std::uintptr_t bottom = thisThreadStack().bottom;
  if (bottom == 0) return;
  char marker;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto keep = reinterpret_cast<std::uintptr_t>(&marker) - kStackReserve;
  const std::uintptr_t end = keep & ~(page - 1);
  if (end > bottom) ::madvise(reinterpret_cast<void*>(bottom), end - bottom, MADV_DONTNEED);
}

// Runs `task`, then gives back the stack that a long input may have used.
void runAndRelease(std::size_t inputBytes, const std::function<void()>& task) {
  struct Release {
    std::size_t inputBytes;
    ~Release() {
      if (inputBytes > kReleaseAfterInputBytes) releaseUsedStack();
    }
  } release{inputBytes};
  task();
}

// A thread with a large stack that runs the tasks of one calling thread,
// one at a time, kept for as long as the caller lives: starting a thread
// with a large reserved stack costs as much as parsing a small file, and
// callers such as a binding's threads describe many files each.
class StackThread {
 public:
  // The calling thread's own, started on first use; nullptr when no such
  // thread can be made. A child process after fork() does not have the
  // parent's thread, so it starts one of its own. A thread started under
  // another memory limit is replaced: its stack, reserved for the old
  // limit, could leave a lowered one no room for the heap, and a raised
  // limit gives a new thread a deeper stack.
  static StackThread* forThisThread() {
    thread_local std::unique_ptr<StackThread> current;
    if (current && current->owner_ != ::getpid()) {
      // Its thread does not exist here, and its lock may be held by it.
      static_cast<void>(current.release());
    }
    if (current && current->wantedStackBytes_ != largestStackBytes()) current.reset();
    if (!current) {
      auto made = std::make_unique<StackThread>();
      try {
        made->thread_.emplace(made->wantedStackBytes_, kSmallestStackBytes,
                              [stackThread = made.get()] { stackThread->serveTasks(); });
        current = std::move(made);
      } catch (const std::system_error&) {
        // No thread: the caller runs the task itself.
      }
    }
    return current.get();
  }

  StackThread() = default;
  StackThread(const StackThread&) = delete;
  StackThread& operator=(const StackThread&) = delete;

  ~StackThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
  }

  void run(std::size_t inputBytes, const std::function<void()>& task) {
    std::unique_lock lock(mutex_);
    task_ = &task;
    inputBytes_ = inputBytes;
    failure_ = nullptr;
    wake_.notify_all();
    wake_.wait(lock, [this] { return task_ == nullptr; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  void serveTasks() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return task_ != nullptr || stopping_; });
      if (task_ == nullptr) return;
      const std::function<void()>& task = *task_;
      const std::size_t inputBytes = inputBytes_;
      lock.unlock();
      std::exception_ptr failure;
      try {
        runAndRelease(inputBytes, task);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      failure_ = std::move(failure);
      task_ = nullptr;
      wake_.notify_all();
    }
  }

  const pid_t owner_ = ::getpid();
  const std::size_t wantedStackBytes_ = largestStackBytes();
  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void()>* task_ = nullptr;
  std::size_t inputBytes_ = 0;
  std::exception_ptr failure_;
  bool stopping_ = false;
  // Last: started once everything above exists, and joined first.
  std::optional<source::ThreadWithStack> thread_;
};

}  // namespace

std::uintptr_t stackFloor() {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::size_t left = stackLeft();
  return here - (left > kStackReserve ? left - kStackReserve : 0);
}

void runWithStackFor(std::size_t inputBytes, const std::function<void()>& task) {
  source::claimExceptionStorage();
  if (fitsOnThisStack(inputBytes)) {
    runAndRelease(inputBytes, task);
    return;
  }
  StackThread* stackThread = StackThread::forThisThread();
  if (stackThread == nullptr) {
    task();
    return;
  }
  stackThread->run(inputBytes, task);
}

}  // namespace declsift::syntax
