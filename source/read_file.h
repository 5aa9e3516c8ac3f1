#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace declsift::source {

// The whole contents of a file, or the failure text "open PATH: REASON" /
// "read PATH: REASON"; a file for which memory runs out fails as
// "read PATH: cannot allocate memory" (ENOMEM).
struct FileContents {
  bool ok = false;
  // The buffer is not zeroed before the file is read into it: for a large
  // file that would cost as much as the read.
  std::unique_ptr<char[]> buffer;
  std::size_t size = 0;
  std::string failure;
  // The error number behind the failure, 0 on success.
  int errorNumber = 0;

  std::string_view bytes() const { return {buffer.get(), size}; }
};

FileContents readWholeFile(const std::string& path);

}  // namespace declsift::source
