#pragma once

#include <string>

namespace declsift::source {

// The lower-case description of a Linux error number, in the wording that
// Go programs print; "errno N" for a number without one. The C library's
// strerror is not used: its wording and capitals differ and follow the
// locale.
std::string errnoText(int number);

}  // namespace declsift::source
