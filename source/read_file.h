#pragma once

#include <cstddef>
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
enum class Opening {
  // As the user named it: whatever it is, read to its end, so a FIFO blocks
  // until its writer comes, as a shell's `cat` would.
  kAsNamed,
  // An entry that a walk found to be a regular file, which may have been
  // swapped for something else since: opened without blocking (a FIFO must
  // not hold the run), and read only when it is still a regular file. A
  // directory fails as "read PATH: is a directory", anything else as
  // "open PATH: invalid argument". A path longer than the system takes
  // whole is opened one piece at a time, so a walk deeper than PATH_MAX
  // reads its files too.
  kWalked,
};

FileContents readWholeFile(const std::string& path, Opening opening = Opening::kAsNamed);

}  // namespace declsift::source
