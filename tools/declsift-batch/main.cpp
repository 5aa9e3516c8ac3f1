// declsift-batch [OPTION]... [PATH]...: describes many Go files in parallel
// and prints one JSON line per file, in walk order. See declsift-batch(1).

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/json_lines.h"
#include "batch/malloc_arenas.h"
#include "batch/ordered_run.h"
#include "batch/stop_signals.h"
#include "batch/write_whole.h"
#include "extract/describe.h"
#include "options.h"
#include "path_list.h"
#include "progress.h"
#include "source/errno_text.h"
#include "standard_streams.h"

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

// On a stop signal the line is erased and the signal does what it would
// have done.
void stopOnSignal(int signal) {
  tools::Progress::eraseNow();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A run started with a stop signal ignored (SIGINT in the background of a
// shell script, SIGHUP under nohup) keeps ignoring it.
void eraseOnStop() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    std::signal(signal, stopOnSignal);
  }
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

int listFiles(batch::PathSource paths, const tools::BatchOptions& options,
              batch::LineOutput& output) {
  batch::Walk walk(std::move(paths), options.walk);
  const std::string_view terminator = options.nullSeparated ? std::string_view("\0", 1) : "\n";
  int status = extract::kSuccess;
  batch::WalkItem item;
  while (walk.next(item)) {
    if (!item.isFile()) {
      complain(item.failure);
      status = worse(status, item.status);
      continue;
    }
    if (!output.add(item.path, terminator)) return writeFailure(output.errorNumber());
  }
  if (!output.flush()) return writeFailure(output.errorNumber());
  return status;
}

// The run's threads start with the stop signals blocked, so that one
// arrives on the main thread, where the output's writes hold it back until
// the lines in flight are out.
batch::OrderedRun startRun(batch::PathSource paths, const batch::RunOptions& options) {
  const batch::StopSignalsHeld held;
  return batch::OrderedRun(std::move(paths), options);
}

// Ends the list when the run is over, however it ends: the walk's thread may
// be waiting for the list's writer, and ending the run joins it.
struct ListEnder {
  tools::PathList* list;
  ~ListEnder() {
    if (list != nullptr) list->interrupt();
  }
};

int describeFiles(batch::PathSource paths, const tools::BatchOptions& options,
                  tools::PathList* list, batch::LineOutput& output) {
  batch::RunOptions runOptions;
  runOptions.walk = options.walk;
  runOptions.jobs = options.jobs;
  runOptions.work = options.richForm ? batch::Work::kRichDocument : batch::Work::kDocument;
  batch::OrderedRun run = startRun(std::move(paths), runOptions);
  // Declared after the run, so that it ends the list before the run ends.
  const ListEnder listEnder{list};
  const bool shown = !options.quiet && (options.progress || ::isatty(STDERR_FILENO));
  tools::Progress progress(shown, run.jobs());
  if (shown) eraseOnStop();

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
  if (!output.flush()) return writeFailure(output.errorNumber());
  progress.finish(tally);
  return status;
}

// --help and --version write their text as it stands, needing no memory.
int printText(std::string_view text) {
  const int number = batch::writeWhole(STDOUT_FILENO, {text});
  return number == 0 ? extract::kSuccess : writeFailure(number);
}

int runProgram(int argc, char** argv, std::optional<batch::LineOutput>& output) {
  tools::ParsedCommandLine parsed = tools::parseCommandLine(argc, argv);
  if (!parsed.error.empty()) {
    complain(parsed.error + " (see --help)");
    return extract::kUsage;
  }
  const tools::BatchOptions& options = parsed.options;
  if (options.help) return printText(tools::kHelpText);
  if (options.version) return printText("declsift-batch " DECLSIFT_VERSION "\n");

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
  batch::fixMmapThreshold();
  output.emplace(STDOUT_FILENO);
  int status = options.list ? listFiles(std::move(paths), options, *output)
                            : describeFiles(std::move(paths), options, list.get(), *output);
  if (list && !list->failure().empty()) {
    complain(list->failure());
    status = list->misused() ? extract::kUsage : worse(status, extract::kReadFailure);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Memory that runs out outside a file stops the run; the lines gathered
  // before it, each whole, still go out.
  std::optional<batch::LineOutput> output;
  tools::holdClosedStandardStreams();
  try {
    return runProgram(argc, argv, output);
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error& failure) {
    if (failure.code() != std::errc::resource_unavailable_try_again) throw;
  }
  if (output) output->flush();
  return outOfMemory();
}
