#include "options.h"

#include <getopt.h>

#include <charconv>
#include <string_view>

#include "batch/ordered_run.h"

namespace declsift::tools {
namespace {

using batch::kMostJobs;

// The values that getopt_long returns for the options without a short
// spelling, beyond every character.
enum LongOnly : int {
  kFilesFrom = 256,
  kAll,
  kList,
  kProgress,
  kQuiet,
  kVersion,
  kExclude,
  kForm,
};

// "-": each path comes back in its place as the value of option 1, so that
// options may follow paths whatever POSIXLY_CORRECT says; ":": a missing
// value comes back as ':', not '?'.
constexpr char kShortOptions[] = "-:j:0Lh";
constexpr char kShortLetters[] = "j0Lh";

constexpr option kLongOptions[] = {
    {"jobs", required_argument, nullptr, 'j'},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"null", no_argument, nullptr, '0'},
    {"all", no_argument, nullptr, kAll},
    {"follow", no_argument, nullptr, 'L'},
    {"exclude", required_argument, nullptr, kExclude},
    {"form", required_argument, nullptr, kForm},
    {"list", no_argument, nullptr, kList},
    {"progress", no_argument, nullptr, kProgress},
    {"quiet", no_argument, nullptr, kQuiet},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::optional<unsigned> parseJobs(std::string_view text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > kMostJobs) {
    return std::nullopt;
  }
  return value;
}

// Applies one option; the usage error's text, or empty. `name` is the
// option as the error names it: "-j", or the long name in full.
std::string apply(BatchOptions& options, int option, std::string_view name, const char* value) {
  switch (option) {
    case 'j':
      if (auto jobs = parseJobs(value)) {
        options.jobs = *jobs;
        return {};
      }
      return "invalid number of jobs for " + std::string(name) + ": '" + value + "' (1 to " +
             std::to_string(kMostJobs) + ")";
    case kFilesFrom: options.filesFrom = value; return {};
    case '0': options.nullSeparated = true; return {};
    case kAll: options.walk.all = true; return {};
    case 'L': options.walk.follow = true; return {};
    case kExclude: options.walk.exclude.emplace_back(value); return {};
    case kForm:
      if (const std::string_view form = value; form == "basic" || form == "rich") {
        options.richForm = form == "rich";
        return {};
      }
      return "invalid form for " + std::string(name) + ": '" + value + "' (basic or rich)";
    case kList: options.list = true; return {};
    case kProgress: options.progress = true; return {};
    case kQuiet: options.quiet = true; return {};
    case 'h': options.help = true; return {};
    case kVersion: options.version = true; return {};
  }
  return {};
}

// The long options that `argument` ("--name" or "--name=value") names or
// abbreviates, each as "--name".
std::vector<std::string> longMatches(std::string_view argument) {
  std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::vector<std::string> matches;
  for (const option& candidate : kLongOptions) {
    if (candidate.name == nullptr) break;
    std::string_view full = candidate.name;
    if (full == name) return {"--" + std::string(full)};
    if (full.starts_with(name)) matches.push_back("--" + std::string(full));
  }
  return matches;
}

// The message for an option that getopt_long did not take. A short option
// that it rejects is one that does not exist, and `optopt` holds it; any
// other rejection is of a long option, the argument just passed.
std::string rejected(int shortOption, std::string_view argument) {
  if (shortOption > 0 && shortOption < 256 && std::string_view(kShortLetters).find(static_cast<char>(shortOption)) == std::string_view::npos) {
    return "unknown option '-" + std::string(1, static_cast<char>(shortOption)) + "'";
  }
  const std::vector<std::string> matches = longMatches(argument);
  if (matches.size() == 1) return "option '" + matches[0] + "' takes no value";
  if (matches.empty()) return "unknown option '" + std::string(argument) + "'";
  std::string text = "option '" + std::string(argument) + "' is ambiguous (";
  for (const std::string& match : matches) text += (&match == &matches[0] ? "" : ", ") + match;
  return text + ")";
}

// The option that lacks its value, as the error names it: its last
// argument is the option itself, or a bundle that ends in it.
std::string lackingValue(int shortOption, std::string_view argument) {
  if (!argument.starts_with("--")) return "-" + std::string(1, static_cast<char>(shortOption));
  const std::vector<std::string> matches = longMatches(argument);
  return matches.size() == 1 ? matches[0] : std::string(argument);
}

}  // namespace

// glibc's getopt_long: options anywhere among the paths, short ones bundled
// ("-0L") or with their value joined ("-j4"), long ones abbreviated while
// unambiguous and with "=value"; "--" ends the options, and "-" alone is a
// path.
ParsedCommandLine parseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  // From the start, with getopt_long's own messages off.
  optind = 0;
  opterr = 0;
  for (;;) {
    int longIndex = -1;
    const int option = getopt_long(argc, argv, kShortOptions, kLongOptions, &longIndex);
    if (option == -1) break;
    if (option == 1) {
      parsed.options.paths.emplace_back(optarg);
      continue;
    }
    if (option == '?') {
      parsed.error = rejected(optopt, argv[optind - 1]);
      return parsed;
    }
    if (option == ':') {
      parsed.error = "option '" + lackingValue(optopt, argv[optind - 1]) + "' needs a value";
      return parsed;
    }
    const std::string name = longIndex >= 0 ? "--" + std::string(kLongOptions[longIndex].name)
                                            : "-" + std::string(1, static_cast<char>(option));
    parsed.error = apply(parsed.options, option, name, optarg);
    if (!parsed.error.empty()) return parsed;
  }
  // What follows "--".
  for (int index = optind; index < argc; ++index) parsed.options.paths.emplace_back(argv[index]);
  return parsed;
}

const char kHelpText[] =
    "Usage: declsift-batch [OPTION]... [PATH]...\n"
    "Describe the top-level declarations of many Go files in parallel, one JSON\n"
    "line per file on standard output, in walk order.\n"
    "\n"
    "Each PATH is a file, described whatever its name, or a directory, walked\n"
    "for regular files named *.go. Without PATH (and without --files-from), '.'\n"
    "is walked. As the go command does, the walk skips names that begin with\n"
    "'.' or '_' and directories named testdata or vendor, unless --all.\n"
    "\n"
    "  -j, --jobs=N             run N worker threads (default: the CPUs this\n"
    "                           process may run on, or its CPU quota if less;\n"
    "                           at most one per 8 MB of its memory limit)\n"
    "      --files-from=FILE    read further PATHs from FILE, one per line ('-'\n"
    "                           for standard input); empty entries are skipped\n"
    "  -0, --null               PATHs in FILE are separated by NUL bytes; with\n"
    "                           --list, end each listed path with NUL\n"
    "      --all                take every .go file; skip no name\n"
    "  -L, --follow             follow symbolic links to directories\n"
    "      --exclude=GLOB       skip each walked entry whose name matches GLOB,\n"
    "                           or, when GLOB holds a '/', whose path below the\n"
    "                           named directory matches; may be repeated\n"
    "      --form=FORM          the records of each file: basic (the default),\n"
    "                           or rich, one FILE object per file\n"
    "      --list               print the files that the walk finds, one per\n"
    "                           line, and describe none\n"
    "      --progress           show progress on standard error even when it is\n"
    "                           not a terminal\n"
    "      --quiet              show no progress and no summary\n"
    "  -h, --help               print this help and exit\n"
    "      --version            print the version and exit\n"
    "\n"
    "Lines: {\"path\":P,\"status\":0,\"records\":DOC} or\n"
    "{\"path\":P,\"status\":S,\"error\":TEXT}; with --form rich,\n"
    "{\"path\":P,\"status\":0,\"file\":FILE}.\n"
    "Exit status: 0 all described, 1 usage error, 2 a file or directory could\n"
    "not be read, 3 a file did not parse, 4 standard output could not be\n"
    "written, 5 memory ran out. See declsift-batch(1).\n";

}  // namespace declsift::tools
