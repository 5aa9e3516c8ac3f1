#pragma once

#include <string>

#include "syntax/ast.h"

namespace declsift::extract {

// A short text for a receiver type or an embedded field: identifiers,
// pointers, selectors, arrays/slices (length dropped) and maps are spelt
// out; every other kind, and a missing expression, is "unknown" in place.
// Works without recursion, so any nesting depth the parser accepts is safe.
std::string astTypeToString(const syntax::Expr* type);

}  // namespace declsift::extract
