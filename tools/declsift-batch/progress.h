#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace declsift::tools {

struct Tally {
  std::uint64_t done = 0;
  std::uint64_t found = 0;
  bool walkEnded = false;
  std::uint64_t bytes = 0;
  std::uint64_t failures = 0;
};

// The progress on standard error and the summary at the end. On a terminal
// one line is redrawn in place, cut to the terminal's width, at most ten
// times a second and at once when the terminal is resized (SIGWINCH);
// whatever it printed last is erased before the summary, and by eraseNow()
// from a signal handler. Elsewhere (a file, a pipe) plain lines go out, at
// most one a second, without control codes. When standard error turns out
// to be a pipe without a reader, nothing more is written.
class Progress {
 public:
  Progress(bool shown, unsigned jobs);

  // Whether progress is shown and a line is due.
  bool due() const;
  // Draws the line when it is due.
  void update(const Tally& tally);
  // Replaces the line by the summary.
  void finish(const Tally& tally);

  // Erases the line; async-signal-safe.
  static void eraseNow();

 private:
  void write(std::string_view text);

  bool shown_;
  bool inPlace_;
  unsigned jobs_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace declsift::tools
