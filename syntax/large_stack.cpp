#include "syntax/large_stack.h"

#include <pthread.h>

#include <cstddef>
#include <exception>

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
// Below this there is no point in a thread of its own.
constexpr std::size_t kSmallestStackBytes = std::size_t{64} << 20;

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

// Starts the job on a thread with the largest stack, up to kStackBytes,
// that the system grants.
bool startThread(pthread_t& thread, Job& job) {
  for (std::size_t bytes = kStackBytes; bytes >= kSmallestStackBytes; bytes /= 2) {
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

void runWithLargeStack(const std::function<void()>& task) {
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
