#pragma once

#include <string>
#include <string_view>

namespace declsift::source {

// The lower-case description of a Linux error number, in the wording that
// Go programs print; "errno N" for a number without one. The C library's
// strerror is not used: its wording and capitals differ and follow the
// locale.
std::string errnoText(int number);

// The failure text of an operation on a file, "OPERATION PATH: REASON", as
// in "open a.go: no such file or directory". Every program words its read
// failures this way.
std::string operationFailure(std::string_view operation, std::string_view path, int number);

}  // namespace declsift::source
