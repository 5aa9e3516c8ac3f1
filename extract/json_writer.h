#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "extract/go_decl.h"

namespace declsift::extract {

// The output document: a compact JSON array with one object per record, in
// list order, empty texts and lists left out. Never fails.
std::string encodeDecls(const std::vector<GoDecl>& records);

// Appends `text` as a quoted JSON string. Besides the mandatory escapes it
// escapes &, <, > and U+2028/U+2029, and writes \ufffd for every byte that
// does not begin a well-formed UTF-8 sequence.
void appendJSONString(std::string& out, std::string_view text);

}  // namespace declsift::extract
