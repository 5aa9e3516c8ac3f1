#pragma once

#include <string>
#include <vector>

#include "extract/doc_comment.h"
#include "source/position_table.h"

namespace declsift::extract {

// Marks of a whole file, read from its comments.

// Whether a comment before the package clause has a line that begins with
// "// Code generated " and ends with " DO NOT EDIT." (Go's ast.IsGenerated).
bool isGenerated(const FileComments& comments, source::Offset packagePos);

// The expression of the first `//go:build` line before the package clause
// in its normal form; empty when there is none or it does not parse.
std::string buildConstraint(const FileComments& comments, source::Offset packagePos);

// The command of each `//go:generate ` comment that starts a line, in order,
// without carriage returns.
std::vector<std::string> generateCommands(const FileComments& comments);

}  // namespace declsift::extract
