#pragma once

// The walk's --exclude patterns.

#include <string>
#include <vector>

namespace declsift::batch {

// Whether a walked entry matches one of `patterns` (fnmatch): a pattern
// without "/" against the entry's `name`, one with "/" against
// `relativePath`, its path below the named directory, where "*" and "?"
// stop at "/".
bool excluded(const std::vector<std::string>& patterns, const char* name,
              const char* relativePath);

}  // namespace declsift::batch
