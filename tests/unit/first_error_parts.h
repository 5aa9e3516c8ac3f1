#pragma once

#include <tuple>

#include "extract/describe.h"

namespace declsift::extract {

// A first parse error's parts as one value, so that a test compares (and
// GoogleTest prints) them all at once.
inline auto firstErrorParts(const FirstParseError& error) {
  return std::tie(error.fileName, error.line, error.column, error.message, error.more);
}

}  // namespace declsift::extract
