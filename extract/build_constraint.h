#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace declsift::extract {

// The expression of a `//go:build` line, given as the comment's text with
// its marker, printed in go/build/constraint's normal form: `a && b`,
// `a || b`, `!a`, with parentheses only where an `||` stands inside an `&&`
// or the reverse, or either one under `!`. Nothing when the line is not a
// `//go:build` line or its expression does not parse. Works without
// recursion, so any nesting is safe.
std::optional<std::string> goBuildExpression(std::string_view comment);

}  // namespace declsift::extract
