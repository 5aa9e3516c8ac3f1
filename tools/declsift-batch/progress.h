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

// The live progress line on standard error and the summary that replaces
// it. The line is redrawn in place at most ten times a second; whatever it
// printed last is erased before the summary, and by eraseNow() from a
// signal handler. When standard error turns out to be a pipe without a
// reader, nothing more is drawn.
class Progress {
 public:
  Progress(bool shown, unsigned jobs);

  // Whether the line is shown and a tenth of a second has passed since it
  // was last drawn.
  bool due() const;
  // Redraws the line when it is due.
  void update(const Tally& tally);
  // Replaces the line by the summary.
  void finish(const Tally& tally);

  // Erases the line; async-signal-safe.
  static void eraseNow();

 private:
  void write(std::string_view text);

  bool shown_;
  unsigned jobs_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace declsift::tools
