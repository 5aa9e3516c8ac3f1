#include "syntax/large_stack.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>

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

// The address-space limit in bytes; the largest size_t when there is none.
std::size_t addressSpaceLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<std::size_t>(limit.rlim_cur);
}

// Stack bytes certainly left below the caller's frame; 0 when unknown.
std::size_t stackLeft() {
  char marker;
  auto here = reinterpret_cast<std::uintptr_t>(&marker);
  if (::gettid() == ::getpid()) {
    // The main thread's stack grows on demand up to its resource limit.
    // Under an address-space limit every page it grows by competes with the
    // heap, and a page that cannot be had is a crash, not an error; so none
    // of that growth is counted on there.
    if (addressSpaceLimit() != SIZE_MAX) return 0;
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    auto top = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
    std::size_t used = top > here ? top - here : 0;
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
  }
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* lowest = nullptr;
  std::size_t size = 0;
  int status = pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  if (status != 0) return 0;
  auto bottom = reinterpret_cast<std::uintptr_t>(lowest);
  return here > bottom ? here - bottom : 0;
}

bool fitsOnThisStack(std::size_t inputBytes) {
  std::size_t left = stackLeft();
  return left > kStackReserve && inputBytes < (left - kStackReserve) / kStackBytesPerInputByte;
}

struct Job {
  const std::function<void()>* task;
  std::exception_ptr failure;
};

void* runJob(void* argument) {
  auto job = static_cast<Job*>(argument);
  try {
    (*job->task)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

// Even under the tightest limit a thread gets the smallest stack, which is
// certain, before the calling thread's is tried.
std::size_t largestStackBytes() {
  return std::max(stackBytesWithinLimit(kStackBytes, 1), kSmallestStackBytes);
}

// Starts the job on a thread with the largest stack, up to
// largestStackBytes, that the system grants.
bool startThread(pthread_t& thread, Job& job) {
  for (std::size_t bytes = largestStackBytes(); bytes >= kSmallestStackBytes; bytes /= 2) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    bool started = pthread_attr_setstacksize(&attributes, bytes) == 0 &&
                   pthread_create(&thread, &attributes, runJob, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (started) return true;
  }
  return false;
}

}  // namespace

std::size_t stackBytesWithinLimit(std::size_t wanted, std::size_t threads) {
  return std::min(wanted, addressSpaceLimit() / 8 / std::max<std::size_t>(threads, 1));
}

std::uintptr_t stackFloor() {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::size_t left = stackLeft();
  return here - (left > kStackReserve ? left - kStackReserve : 0);
}

void runWithStackFor(std::size_t inputBytes, const std::function<void()>& task) {
  if (fitsOnThisStack(inputBytes)) {
    task();
    return;
  }
  Job job{&task, nullptr};
  pthread_t thread;
  if (!startThread(thread, job)) {
    task();
    return;
  }
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace declsift::syntax
