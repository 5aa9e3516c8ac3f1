#pragma once

#include <fcntl.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "source/file_buffer.h"

namespace declsift::source {

// The whole contents of a file, or the failure text "open PATH: REASON" /
// "read PATH: REASON"; a file for which memory runs out fails as
// "read PATH: cannot allocate memory" (ENOMEM).
struct FileContents {
  bool ok = false;
  // The bytes are `size` bytes at the start of the buffer (see FileBuffer).
  FileBuffer buffer;
  std::size_t size = 0;
  std::string failure;
  // The error number behind the failure, 0 on success.
  int errorNumber = 0;

  std::string_view bytes() const { return {buffer.data(), size}; }
};

// How the file is opened.
class Opening {
 public:
  // As the user named it: whatever it is, read to its end, so a FIFO blocks
  // until its writer comes, as a shell's `cat` would.
  static const Opening kAsNamed;

  // An entry that a walk found to be a regular file in a directory: opened
  // by its name, which begins at `nameStart` in the path, in that directory,
  // which `directory` holds open as the walk read it. So no link that has
  // taken the place of a directory on the path since is followed, however
  // deep the path. With AT_FDCWD and 0, for an entry that a walk in another
  // process found, the whole path is opened. The entry itself may have been
  // swapped for something else: it is opened without blocking (a FIFO must
  // not hold the run), and read only when it is still a regular file. A
  // directory fails as "read PATH: is a directory", anything else as
  // "open PATH: invalid argument".
  static constexpr Opening entryOf(int directory, std::size_t nameStart) {
    return Opening(false, directory, nameStart);
  }

  bool asNamed() const { return asNamed_; }
  int directory() const { return directory_; }
  std::size_t nameStart() const { return nameStart_; }

 private:
  constexpr Opening(bool asNamed, int directory, std::size_t nameStart)
      : asNamed_(asNamed), directory_(directory), nameStart_(nameStart) {}

  bool asNamed_;
  int directory_;
  std::size_t nameStart_;
};

inline constexpr Opening Opening::kAsNamed{true, AT_FDCWD, 0};

// Asked by a read that may wait without end whether to give it up: one of
// a FIFO without a writer, of a pipe whose writer is stuck, of a terminal.
// It is asked whenever a signal interrupts the read and every
// kStopCheckInterval while the read waits; true ends the read as
// "open PATH: interrupted system call" or "read PATH: interrupted system
// call" (EINTR). A caller that can be stopped from outside passes one, so
// that the stop does not wait for a writer that may never come.
using StopCheck = std::function<bool()>;
inline constexpr std::chrono::milliseconds kStopCheckInterval{100};

// Without a stop check, a signal never fails the read: an interrupted
// system call is made again. With one, a file opened as named that is not
// a regular file or a directory is opened without blocking and read as it
// becomes readable, so that the wait can end when the check says so; what
// is read is the same.
FileContents readWholeFile(const std::string& path, Opening opening = Opening::kAsNamed,
                           const StopCheck& stop = {});

}  // namespace declsift::source
