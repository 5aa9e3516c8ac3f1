#include "batch/exclude.h"

#include <fnmatch.h>

namespace declsift::batch {

bool excluded(const std::vector<std::string>& patterns, const char* name,
              const char* relativePath) {
  for (const std::string& pattern : patterns) {
    const bool byPath = pattern.find('/') != std::string::npos;
    if (::fnmatch(pattern.c_str(), byPath ? relativePath : name, byPath ? FNM_PATHNAME : 0) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace declsift::batch
