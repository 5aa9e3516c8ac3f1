#pragma once

#include <string>

namespace declsift::tool {

// The whole contents of a file, or the failure text "open PATH: REASON" /
// "read PATH: REASON".
struct FileContents {
  bool ok = false;
  std::string bytes;
  std::string failure;
};

FileContents readWholeFile(const std::string& path);

}  // namespace declsift::tool
