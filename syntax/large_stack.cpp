#include "syntax/large_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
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

#if defined(__SANITIZE_ADDRESS__)
#define DECLSIFT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DECLSIFT_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef DECLSIFT_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

// AddressSanitizer is told of each switch between stacks, so that it knows
// which stack a throw unwinds and which one its fake frames belong to.
namespace sanitizer {
#ifdef DECLSIFT_ADDRESS_SANITIZER
void startSwitch(void** fakeStackSave, const void* bottom, std::size_t bytes) {
  __sanitizer_start_switch_fiber(fakeStackSave, bottom, bytes);
}
void finishSwitch(void* fakeStackSave, const void** oldBottom, std::size_t* oldBytes) {
  __sanitizer_finish_switch_fiber(fakeStackSave, oldBottom, oldBytes);
}
#else
void startSwitch(void**, const void*, std::size_t) {}
void finishSwitch(void*, const void**, std::size_t*) {}
#endif
}  // namespace sanitizer

// Sanitizers make every frame several times larger.
#ifdef DECLSIFT_SANITIZED
constexpr std::size_t kStackBytes = std::size_t{8} << 30;
#else
constexpr std::size_t kStackBytes = std::size_t{1} << 30;
#endif
// The switched stack is reserved whole, so even a small one is certain
// where the calling thread's might not be (see stackLeft).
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

// While a task runs on the calling thread's switched stack (see
// SwitchedStack): that stack's lowest usable address; 0 otherwise.
thread_local std::uintptr_t switchedStackBottom = 0;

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
  if (switchedStackBottom != 0) return here > switchedStackBottom ? here - switchedStackBottom : 0;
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

// Even under the tightest limit the switched stack is the smallest stack,
// which is certain, before the calling thread's is tried.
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
// thread's stack is left as it is, and so is the switched stack under a
// task that runs on it: that one is given back whole when its task ends.
void releaseUsedStack() {
  if (switchedStackBottom != 0) return;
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

// Calls `function(argument)` with the stack pointer at `top`, which is
// 16-byte aligned, and returns with the caller's stack pointer back. Only
// the stack pointer moves: the call's frames begin a stack of their own,
// which nothing unwinds out of, so `function` lets no exception out. The C
// library's context switches would do as much, with a system call for the
// signal mask each way, and AddressSanitizer warns of them on standard
// error, which the programs keep silent.
[[gnu::noinline]] void callOnStack(void (*function)(void*), void* argument, std::uintptr_t top) {
  asm volatile(
      "mov %%rsp, %%rbx\n\t"
      "mov %[top], %%rsp\n\t"
      "call *%[function]\n\t"
      "mov %%rbx, %%rsp"
      : "+D"(argument), [function] "+r"(function), [top] "+r"(top)
      :
      : "rax", "rbx", "rcx", "rdx", "rsi", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2",
        "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
        "xmm13", "xmm14", "xmm15", "cc", "memory");
}

// A large stack of the calling thread's own, which it switches to for a
// task and back from when the task ends. The task runs on the calling
// thread itself: handing it to another thread and back would cost two
// wake-ups, which on a virtual machine whose idle CPUs sleep take tens of
// microseconds each, about as long as parsing a file of ten kilobytes, and
// the task would meet caches that the caller had not warmed. Reserving the
// stack costs a system call or two, so each calling thread keeps its own
// for its life. A child process after fork() has a copy of the forking
// thread's, which serves it as well.
class SwitchedStack {
 public:
  // The calling thread's own, reserved on first use; nullptr when none can
  // be reserved. One reserved under another memory limit is replaced: its
  // reservation, made for the old limit, could leave a lowered one no room
  // for the heap, and a raised limit gives a new one more depth.
  static SwitchedStack* forThisThread() {
    thread_local std::unique_ptr<SwitchedStack> current;
    const std::size_t wanted = largestStackBytes();
    if (current && current->wantedBytes_ != wanted) current.reset();
    if (!current) current = reserve(wanted);
    return current.get();
  }

  SwitchedStack(const SwitchedStack&) = delete;
  SwitchedStack& operator=(const SwitchedStack&) = delete;
  ~SwitchedStack() { ::munmap(mapping_, mappingBytes_); }

  void run(std::size_t inputBytes, const std::function<void()>& task) {
    task_ = &task;
    failure_ = nullptr;
    void* callerFakeStack = nullptr;
    sanitizer::startSwitch(&callerFakeStack, reinterpret_cast<const void*>(bottom_), usableBytes());
    callOnStack(&SwitchedStack::enter, this, top());
    sanitizer::finishSwitch(callerFakeStack, nullptr, nullptr);
    // The whole stack is free again; what a long task committed of it goes
    // back, as it would when a thread of its own ended.
    if (inputBytes > kReleaseAfterInputBytes) {
      ::madvise(reinterpret_cast<void*>(bottom_), usableBytes(), MADV_DONTNEED);
    }
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  // Kept inaccessible below the stack, so that a frame past its floor
  // faults rather than writing into whatever lies below.
  static constexpr std::size_t kGuardBytes = std::size_t{64} << 10;

  SwitchedStack(void* mapping, std::size_t mappingBytes, std::size_t wantedBytes)
      : mapping_(mapping),
        mappingBytes_(mappingBytes),
        wantedBytes_(wantedBytes),
        bottom_(reinterpret_cast<std::uintptr_t>(mapping) + kGuardBytes) {}

  // `wanted` bytes, or where the system grants no reservation that large,
  // the largest of its halves down to the smallest stack that it grants.
  static std::unique_ptr<SwitchedStack> reserve(std::size_t wanted) {
    for (std::size_t bytes = wanted; bytes >= kSmallestStackBytes; bytes /= 2) {
      void* mapping = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                             -1, 0);
      if (mapping == MAP_FAILED) continue;
      if (::mprotect(static_cast<char*>(mapping) + kGuardBytes, bytes - kGuardBytes,
                     PROT_READ | PROT_WRITE) == 0) {
        return std::unique_ptr<SwitchedStack>(new SwitchedStack(mapping, bytes, wanted));
      }
      ::munmap(mapping, bytes);
    }
    return nullptr;
  }

  std::size_t usableBytes() const { return mappingBytes_ - kGuardBytes; }
  std::uintptr_t top() const { return reinterpret_cast<std::uintptr_t>(mapping_) + mappingBytes_; }

  // The first frame on the stack.
  static void enter(void* self) {
    const void* callerBottom = nullptr;
    std::size_t callerBytes = 0;
    sanitizer::finishSwitch(nullptr, &callerBottom, &callerBytes);
    static_cast<SwitchedStack*>(self)->runTask();
    // This stack's frames end here: each task starts it afresh.
    sanitizer::startSwitch(nullptr, callerBottom, callerBytes);
  }

  void runTask() noexcept {
    switchedStackBottom = bottom_;
    try {
      (*task_)();
    } catch (...) {
      failure_ = std::current_exception();
    }
    switchedStackBottom = 0;
  }

  void* const mapping_;
  const std::size_t mappingBytes_;
  const std::size_t wantedBytes_;
  const std::uintptr_t bottom_;
  const std::function<void()>* task_ = nullptr;
  std::exception_ptr failure_;
};

}  // namespace

std::uintptr_t stackFloor() {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::size_t left = stackLeft();
  return here - (left > kStackReserve ? left - kStackReserve : 0);
}

void runWithStackFor(std::size_t inputBytes, const std::function<void()>& task) {
  source::claimExceptionStorage();
  // A task that starts another from the switched stack runs it there: that
  // stack is the largest there is, and the one in use.
  if (switchedStackBottom != 0 || fitsOnThisStack(inputBytes)) {
    runAndRelease(inputBytes, task);
    return;
  }
  SwitchedStack* switchedStack = SwitchedStack::forThisThread();
  if (switchedStack == nullptr) {
    task();
    return;
  }
  switchedStack->run(inputBytes, task);
}

}  // namespace declsift::syntax
