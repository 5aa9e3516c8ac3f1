#include "source/thread_with_stack.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <utility>

namespace declsift::source {

namespace {

// decltype: glibc declares getrlimit with an enumeration of its own.
std::size_t limitOf(decltype(RLIMIT_AS) resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<std::size_t>(limit.rlim_cur);
}

// Stacks reserved under a memory limit take this share of it at most, the
// one over this many.
constexpr std::size_t kStackShareOfLimit = 8;

}  // namespace

std::size_t addressSpaceLimit() { return limitOf(RLIMIT_AS); }

std::size_t memoryLimit() { return std::min(limitOf(RLIMIT_AS), limitOf(RLIMIT_DATA)); }

std::size_t stackBytesWithinLimit(std::size_t wanted, std::size_t threads) {
  return std::min(wanted, memoryLimit() / kStackShareOfLimit / std::max<std::size_t>(threads, 1));
}

std::size_t threadsWithinLimit(std::size_t threads, std::size_t leastStackBytes) {
  const std::size_t fitting = memoryLimit() / kStackShareOfLimit / leastStackBytes;
  return std::clamp<std::size_t>(fitting, 1, std::max<std::size_t>(threads, 1));
}

void claimExceptionStorage() {
  // Reads the thread's exception globals, which the C++ runtime keeps in
  // thread-local storage. The function is declared pure: only a use of its
  // result keeps the call.
  volatile int uncaught = std::uncaught_exceptions();
  static_cast<void>(uncaught);
}

ThreadWithStack::ThreadWithStack(std::size_t stackBytes, std::size_t leastStackBytes,
                                 std::function<void()> body)
    : body_(std::move(body)) {
  int status = EAGAIN;
  for (std::size_t bytes = stackBytes; status != 0 && bytes >= leastStackBytes; bytes /= 2) {
    pthread_attr_t attributes;
    status = pthread_attr_init(&attributes);
    if (status != 0) break;
    status = pthread_attr_setstacksize(&attributes, bytes);
    if (status == 0) status = pthread_create(&thread_, &attributes, &ThreadWithStack::run, this);
    pthread_attr_destroy(&attributes);
  }
  if (status != 0) throw std::system_error(status, std::generic_category(), "pthread_create");
}

ThreadWithStack::~ThreadWithStack() { pthread_join(thread_, nullptr); }

void* ThreadWithStack::run(void* self) {
  claimExceptionStorage();
  static_cast<ThreadWithStack*>(self)->body_();
  return nullptr;
}

}  // namespace declsift::source
