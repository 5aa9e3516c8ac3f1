// declsift-batch [OPTION]... [PATH]...: describes many Go files in parallel
// and prints one JSON line per file, in walk order. See declsift-batch(1).

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/json_lines.h"
#include "batch/malloc_arenas.h"
#include "batch/ordered_run.h"
#include "batch/write_whole.h"
#include "extract/describe.h"
#include "options.h"
#include "path_list.h"
#include "progress.h"
#include "source/errno_text.h"

namespace {

using namespace declsift;

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

void complain(const std::string& text) {
  batch::writeWhole(STDERR_FILENO, {"declsift-batch: ", text, "\n"});
}

// When memory runs out outside any one file (a worker thread that cannot be
// made, a line that cannot be built), the run stops with this message,
// which needs no memory to be written.
int outOfMemory() {
  batch::writeWhole(STDERR_FILENO, {"declsift-batch: cannot allocate memory\n"});
  return extract::kOutOfMemory;
}

// Which status the run exits with when its files' statuses differ: a write
// failure above all, then running out of memory, then a read failure, then
// a parse failure, with which any other failing status ranks.
int rank(int status) {
  switch (status) {
    case extract::kSuccess: return 0;
    case extract::kParseFailure: return 1;
    case extract::kReadFailure: return 2;
    case extract::kOutOfMemory: return 3;
    case extract::kWriteFailure: return 4;
    default: return 1;
  }
}

int worse(int current, int status) { return rank(status) > rank(current) ? status : current; }

// On SIGINT the line is erased and the signal does what it would have done.
void stopOnInterrupt(int signal) {
  tools::Progress::eraseNow();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A run started with SIGINT ignored (in the background of a shell script)
// keeps ignoring it.
void eraseOnInterrupt() {
  struct sigaction current {};
  if (::sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  std::signal(SIGINT, stopOnInterrupt);
}

// A failed write to standard output: one line, unless the reader has gone;
// a progress line goes first.
int writeFailure(int number) {
  tools::Progress::eraseNow();
  if (number != EPIPE) complain(source::operationFailure("write", "standard output", number));
  return extract::kWriteFailure;
}

batch::PathSource pathSource(const tools::BatchOptions& options, tools::PathList* list) {
  std::vector<std::string> named = options.paths;
  if (named.empty() && list == nullptr) named.emplace_back(".");
  return [named = std::move(named), index = std::size_t{0}, list](std::string& path) mutable {
    if (index < named.size()) {
      path = std::move(named[index++]);
      return true;
    }
    return list != nullptr && list->next(path);
  };
}

int listFiles(batch::PathSource paths, const tools::BatchOptions& options) {
  batch::Walk walk(std::move(paths), options.walk);
  batch::LineOutput output(STDOUT_FILENO);
  const std::string_view terminator = options.nullSeparated ? std::string_view("\0", 1) : "\n";
  int status = extract::kSuccess;
  batch::WalkItem item;
  while (walk.next(item)) {
    if (!item.isFile()) {
      complain(item.failure);
      status = worse(status, item.status);
      continue;
    }
    if (!output.add(item.path) || !output.add(terminator))
      return writeFailure(output.errorNumber());
  }
  if (!output.flush()) return writeFailure(output.errorNumber());
  return status;
}

int describeFiles(batch::PathSource paths, const tools::BatchOptions& options) {
  batch::RunOptions runOptions;
  runOptions.walk = options.walk;
  runOptions.jobs = options.jobs;
  runOptions.work = options.richForm ? batch::Work::kRichDocument : batch::Work::kDocument;
  batch::OrderedRun run(std::move(paths), runOptions);
  const bool shown = !options.quiet && (options.progress || ::isatty(STDERR_FILENO));
  tools::Progress progress(shown, run.jobs());
  if (shown) eraseOnInterrupt();

  batch::LineOutput output(STDOUT_FILENO);
  tools::Tally tally;
  // The walk's counts take the run's lock: asked for only when the line is
  // to be drawn, not once per file.
  auto showProgress = [&] {
    if (!progress.due()) return;
    tally.found = run.found();
    tally.walkEnded = run.walkEnded();
    progress.update(tally);
  };
  int status = extract::kSuccess;
  batch::FileOutcome outcome;
  // Memory that runs out outside a file stops the run; the lines gathered
  // before it still go out.
  try {
    for (;;) {
      auto step = run.next(outcome, std::chrono::milliseconds(0));
      // Lines go out as soon as the run has to wait for the next one.
      while (step == batch::OrderedRun::Step::kTimedOut) {
        if (!output.flush()) return writeFailure(output.errorNumber());
        showProgress();
        step = run.next(outcome, kProgressInterval);
      }
      if (step == batch::OrderedRun::Step::kEnd) break;
      if (!output.add(outcome)) return writeFailure(output.errorNumber());
      ++tally.done;
      tally.bytes += outcome.sourceBytes;
      if (outcome.status != extract::kSuccess) ++tally.failures;
      status = worse(status, outcome.status);
      showProgress();
    }
  } catch (const std::bad_alloc&) {
    output.flush();
    throw;
  }
  if (!output.flush()) return writeFailure(output.errorNumber());
  progress.finish(tally);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  tools::ParsedCommandLine parsed = tools::parseCommandLine(argc, argv);
  if (!parsed.error.empty()) {
    complain(parsed.error + " (see --help)");
    return extract::kUsage;
  }
  const tools::BatchOptions& options = parsed.options;
  if (options.help || options.version) {
    const std::string text =
        options.help ? std::string(tools::kHelpText) : "declsift-batch " DECLSIFT_VERSION "\n";
    batch::LineOutput output(STDOUT_FILENO);
    if (!output.add(text) || !output.flush()) return writeFailure(output.errorNumber());
    return extract::kSuccess;
  }

  std::unique_ptr<tools::PathList> list;
  if (options.filesFrom) {
    list = std::make_unique<tools::PathList>(*options.filesFrom, options.nullSeparated);
    if (!list->failure().empty()) {
      complain(list->failure());
      return extract::kReadFailure;
    }
  }
  batch::PathSource paths = pathSource(options, list.get());
  batch::boundMallocArenas();
  int status;
  try {
    status = options.list ? listFiles(std::move(paths), options)
                          : describeFiles(std::move(paths), options);
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  } catch (const std::system_error& failure) {
    if (failure.code() != std::errc::resource_unavailable_try_again) throw;
    return outOfMemory();
  }
  if (list && !list->failure().empty()) {
    complain(list->failure());
    status = list->misused() ? extract::kUsage : worse(status, extract::kReadFailure);
  }
  return status;
}
