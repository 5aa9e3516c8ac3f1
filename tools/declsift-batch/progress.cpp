#include "progress.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <string_view>
#include <unistd.h>

#include "batch/write_whole.h"

namespace declsift::tools {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Carriage return, then erase to the end of the line.
constexpr char kErase[] = "\r\x1b[K";

// Whether a progress line stands on the terminal now. Lock-free, so that
// the signal handler may use it.
std::atomic<bool> lineDrawn{false};
static_assert(std::atomic<bool>::is_always_lock_free);

double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

// Writes `text` to standard error with SIGPIPE held back on this thread, and
// takes back the SIGPIPE that a write to a pipe without a reader raises:
// that write fails with EPIPE instead of ending the process. Returns the
// error number, or 0.
int writeWithoutSigpipe(std::string_view text) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const int number = batch::writeWhole(STDERR_FILENO, {text});
  if (number == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
    const timespec noWait{};
    while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return number;
}

}  // namespace

Progress::Progress(bool shown, unsigned jobs)
    : shown_(shown), jobs_(jobs), start_(std::chrono::steady_clock::now()), lastDrawn_(start_) {}

bool Progress::due() const {
  return shown_ && std::chrono::steady_clock::now() - lastDrawn_ >= kRedrawInterval;
}

void Progress::update(const Tally& tally) {
  if (!due()) return;
  const auto now = std::chrono::steady_clock::now();
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char line[160];
  std::snprintf(line, sizeof line,
                "%sdeclsift-batch: %llu/%llu%s files, %.1f MB, %.1f MB/s, %llu failed", kErase,
                static_cast<unsigned long long>(tally.done),
                static_cast<unsigned long long>(tally.found), tally.walkEnded ? "" : "+",
                megabytes(tally.bytes), seconds > 0 ? megabytes(tally.bytes) / seconds : 0.0,
                static_cast<unsigned long long>(tally.failures));
  lineDrawn = true;
  write(line);
}

void Progress::finish(const Tally& tally) {
  if (!shown_) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char line[200];
  std::snprintf(
      line, sizeof line,
      "%sdeclsift-batch: %llu files, %.1f MB in %.2f s (%.1f MB/s), %llu failed, %u jobs\n",
      lineDrawn ? kErase : "", static_cast<unsigned long long>(tally.done), megabytes(tally.bytes),
      seconds, seconds > 0 ? megabytes(tally.bytes) / seconds : 0.0,
      static_cast<unsigned long long>(tally.failures), jobs_);
  write(line);
  lineDrawn = false;
}

void Progress::eraseNow() {
  if (lineDrawn.exchange(false)) batch::writeWhole(STDERR_FILENO, {std::string_view(kErase)});
}

// Progress is a side channel: a reader of standard error that has gone away
// stops the drawing, not the run.
void Progress::write(std::string_view text) {
  if (!shown_) return;
  if (writeWithoutSigpipe(text) == EPIPE) {
    shown_ = false;
    lineDrawn = false;
  }
}

}  // namespace declsift::tools
