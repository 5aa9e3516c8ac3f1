#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "extract/go_decl.h"

namespace declsift::extract {

// The outcome of describing one file: the records, or the parse failure.
struct Description {
  std::vector<GoDecl> records;
  bool failed = false;
  std::string failureText;  // the error list text, without "ERR: "
};

// Parses `source` as a Go file named `path` (the name used in error
// positions and as the base of relative line directive names) and
// describes its top-level declarations.
Description describeSource(std::string_view source, const std::string& path);

}  // namespace declsift::extract
