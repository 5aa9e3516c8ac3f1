#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/walk.h"

namespace declsift::tools {

struct BatchOptions {
  std::vector<std::string> paths;
  std::optional<std::string> filesFrom;  // "-" for standard input
  bool nullSeparated = false;
  unsigned jobs = 0;  // 0: batch::defaultJobs()
  batch::WalkOptions walk;
  bool richForm = false;  // --form rich
  bool list = false;
  bool progress = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

// The command line, or the usage error's message (without the program's
// name) in `error`.
struct ParsedCommandLine {
  BatchOptions options;
  std::string error;
};

ParsedCommandLine parseCommandLine(int argc, char** argv);

// The text of --help.
extern const char kHelpText[];

}  // namespace declsift::tools
