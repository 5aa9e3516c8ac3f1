#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace declsift::extract {

// One reported declaration. Texts are UTF-8 byte strings; an empty text or
// list is left out of the document.
struct GoDecl {
  std::string Name;
  std::string Type;  // package, func, method, struct, interface, type or var
  std::string Receiver;
  std::string FullName;
  std::vector<std::string> Fields;
  std::vector<std::string> Methods;
  std::string DocComment;
  std::int64_t StartLine = 0;
  std::int64_t EndLine = 0;
};

}  // namespace declsift::extract
