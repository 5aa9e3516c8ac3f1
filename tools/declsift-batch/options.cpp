#include "options.h"

#include <charconv>
#include <string_view>

#include "batch/ordered_run.h"

namespace declsift::tools {
namespace {

using batch::kMostJobs;

enum class Option {
  kJobs,
  kFilesFrom,
  kNull,
  kAll,
  kFollow,
  kForm,
  kList,
  kProgress,
  kQuiet,
  kHelp,
  kVersion
};

struct OptionName {
  std::string_view name;
  Option option;
  bool takesValue;
};

constexpr OptionName kOptions[] = {
    {"-j", Option::kJobs, true},           {"--jobs", Option::kJobs, true},
    {"--files-from", Option::kFilesFrom, true},
    {"-0", Option::kNull, false},          {"--null", Option::kNull, false},
    {"--all", Option::kAll, false},
    {"-L", Option::kFollow, false},        {"--follow", Option::kFollow, false},
    {"--form", Option::kForm, true},
    {"--list", Option::kList, false},      {"--progress", Option::kProgress, false},
    {"--quiet", Option::kQuiet, false},    {"--help", Option::kHelp, false},
    {"--version", Option::kVersion, false},
};

std::optional<unsigned> parseJobs(std::string_view text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > kMostJobs) {
    return std::nullopt;
  }
  return value;
}

// Applies one option; the usage error's text, or empty.
std::string apply(BatchOptions& options, Option option, std::string_view name,
                  std::string_view value) {
  switch (option) {
    case Option::kJobs:
      if (auto jobs = parseJobs(value)) {
        options.jobs = *jobs;
        return {};
      }
      return "invalid number of jobs for " + std::string(name) + ": '" + std::string(value) +
             "' (1 to " + std::to_string(kMostJobs) + ")";
    case Option::kFilesFrom:
      options.filesFrom = std::string(value);
      return {};
    case Option::kNull: options.nullSeparated = true; return {};
    case Option::kAll: options.walk.all = true; return {};
    case Option::kFollow: options.walk.follow = true; return {};
    case Option::kForm:
      if (value == "basic" || value == "rich") {
        options.richForm = value == "rich";
        return {};
      }
      return "invalid form for " + std::string(name) + ": '" + std::string(value) +
             "' (basic or rich)";
    case Option::kList: options.list = true; return {};
    case Option::kProgress: options.progress = true; return {};
    case Option::kQuiet: options.quiet = true; return {};
    case Option::kHelp: options.help = true; return {};
    case Option::kVersion: options.version = true; return {};
  }
  return {};
}

// The option that `argument` names, with its value in `joined` when the
// argument holds it ("-j4", "--jobs=4"); null for an unknown option.
const OptionName* matchOption(std::string_view argument, std::optional<std::string_view>& joined) {
  for (const OptionName& candidate : kOptions) {
    if (argument == candidate.name) return &candidate;
    if (!candidate.takesValue || !argument.starts_with(candidate.name)) continue;
    std::string_view rest = argument.substr(candidate.name.size());
    if (candidate.name.starts_with("--")) {
      if (!rest.starts_with('=')) continue;
      rest.remove_prefix(1);
    }
    joined = rest;
    return &candidate;
  }
  return nullptr;
}

}  // namespace

// Options take their value as the next argument, or joined: "--jobs=4",
// "-j4". "--" ends the options; "-" alone is a path.
ParsedCommandLine parseCommandLine(int argc, char** argv) {
  ParsedCommandLine parsed;
  bool optionsEnded = false;
  for (int index = 1; index < argc; ++index) {
    std::string_view argument = argv[index];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      parsed.options.paths.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string_view> joined;
    const OptionName* match = matchOption(argument, joined);
    if (match == nullptr) {
      parsed.error = "unknown option '" + std::string(argument) + "'";
      return parsed;
    }
    std::string_view value = joined.value_or("");
    if (match->takesValue && !joined) {
      if (index + 1 == argc) {
        parsed.error = "option '" + std::string(argument) + "' needs a value";
        return parsed;
      }
      value = argv[++index];
    }
    parsed.error = apply(parsed.options, match->option, match->name, value);
    if (!parsed.error.empty()) return parsed;
  }
  return parsed;
}

const char kHelpText[] =
    "Usage: declsift-batch [OPTION]... [PATH]...\n"
    "Describe the top-level declarations of many Go files in parallel, one JSON\n"
    "line per file on standard output, in walk order.\n"
    "\n"
    "Each PATH is a file, described whatever its name, or a directory, walked\n"
    "for regular files named *.go. Without PATH (and without --files-from), '.'\n"
    "is walked.\n"
    "\n"
    "  -j, --jobs N         run N worker threads (default: the CPUs this process\n"
    "                       may run on)\n"
    "      --files-from FILE  read further PATHs from FILE, one per line ('-' for\n"
    "                       standard input); empty entries are skipped\n"
    "  -0, --null           PATHs in FILE are separated by NUL bytes; with\n"
    "                       --list, end each listed path with NUL\n"
    "      --all            take every .go file; skip nothing\n"
    "  -L, --follow         follow symbolic links to directories\n"
    "      --form FORM      the records of each file: basic (the default), or\n"
    "                       rich, one FILE object per file\n"
    "      --list           print the files that the walk finds, one per line,\n"
    "                       and describe none\n"
    "      --progress       show the progress line on standard error even when\n"
    "                       it is not a terminal\n"
    "      --quiet          show no progress line and no summary\n"
    "      --help           print this help and exit\n"
    "      --version        print the version and exit\n"
    "\n"
    "Lines: {\"path\":P,\"status\":0,\"records\":DOC} or\n"
    "{\"path\":P,\"status\":S,\"error\":TEXT}; with --form rich,\n"
    "{\"path\":P,\"status\":0,\"file\":FILE}.\n"
    "Exit status: 0 all described, 1 usage error, 2 a file or directory could\n"
    "not be read, 3 a file did not parse, 4 standard output could not be\n"
    "written, 5 memory ran out. See declsift-batch(1).\n";

}  // namespace declsift::tools
