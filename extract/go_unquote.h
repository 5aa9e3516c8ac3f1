#pragma once

#include <string>
#include <string_view>

namespace declsift::extract {

// The value of a Go string literal as the parser accepted it: a raw string
// without its back-quotes and carriage returns; an interpreted string with
// its escapes decoded (\x and octal escapes give single bytes, \u and \U
// their UTF-8 encoding).
std::string unquoteStringLiteral(std::string_view literal);

}  // namespace declsift::extract
