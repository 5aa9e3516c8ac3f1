#include "progress.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "batch/write_whole.h"

namespace declsift::tools {
namespace {

// A line in place on a terminal, a plain line elsewhere.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kPlainInterval = std::chrono::seconds(1);
// Carriage return, then erase to the end of the line.
constexpr char kErase[] = "\r\x1b[K";

// Whether a progress line stands on the terminal now, and whether the
// terminal has been resized since the line was drawn. Lock-free, so that
// the signal handlers may use them.
std::atomic<bool> lineDrawn{false};
std::atomic<bool> resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void noteResize(int) { resized = true; }

// The columns that a line may take on the terminal: one less than its width,
// so that the cursor never wraps; 0 when the width is not known.
std::size_t usableColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 0;
  return size.ws_col - 1u;
}

const char* plural(std::uint64_t count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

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
    : shown_(shown),
      inPlace_(shown && ::isatty(STDERR_FILENO)),
      jobs_(jobs),
      start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_) {
  if (inPlace_) {
    struct sigaction action {};
    action.sa_handler = noteResize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, nullptr);
  }
}

bool Progress::due() const {
  if (!shown_) return false;
  if (inPlace_ && resized) return true;
  return std::chrono::steady_clock::now() - lastDrawn_ >= (inPlace_ ? kRedrawInterval : kPlainInterval);
}

void Progress::update(const Tally& tally) {
  if (!due()) return;
  const auto now = std::chrono::steady_clock::now();
  lastDrawn_ = now;
  resized = false;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char line[200];
  const int length = std::snprintf(
      line, sizeof line, "declsift-batch: %llu/%llu%s %s, %.1f MB, %.1f MB/s, %llu failed",
      static_cast<unsigned long long>(tally.done), static_cast<unsigned long long>(tally.found),
      tally.walkEnded ? "" : "+",
      tally.walkEnded && tally.found == 1 ? "file" : "files", megabytes(tally.bytes),
      seconds > 0 ? megabytes(tally.bytes) / seconds : 0.0,
      static_cast<unsigned long long>(tally.failures));
  std::string_view text(line, static_cast<std::size_t>(std::max(length, 0)));
  if (!inPlace_) {
    write(std::string(text) + "\n");
    return;
  }
  if (const std::size_t columns = usableColumns(); columns > 0 && text.size() > columns) {
    text = text.substr(0, columns);
  }
  lineDrawn = true;
  write(std::string(kErase).append(text));
}

void Progress::finish(const Tally& tally) {
  if (!shown_) return;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char line[200];
  std::snprintf(line, sizeof line,
                "%sdeclsift-batch: %llu %s, %.1f MB in %.2f s (%.1f MB/s), %llu failed, %u %s\n",
                lineDrawn ? kErase : "", static_cast<unsigned long long>(tally.done),
                plural(tally.done, "file", "files"), megabytes(tally.bytes), seconds,
                seconds > 0 ? megabytes(tally.bytes) / seconds : 0.0,
                static_cast<unsigned long long>(tally.failures), jobs_, plural(jobs_, "job", "jobs"));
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
