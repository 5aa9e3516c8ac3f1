#pragma once

#include <string>
#include <string_view>

namespace declsift::fuzz {

// Empty when the scanner's bulk mode, with its runs passed sixteen bytes
// at a time and its commonest tokens made inline, scans `source` exactly
// as its plain mode does: the same tokens (kind, offset, text, comment
// end), the same line starts and the same lexical errors. Otherwise a
// description of the first difference.
std::string scannerModesFault(std::string_view source);

}  // namespace declsift::fuzz
