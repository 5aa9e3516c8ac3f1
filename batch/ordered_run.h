#pragma once

// A parallel run over a walk: worker threads describe the files while the
// caller takes each file's outcome in walk order.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/walk.h"
#include "extract/describe.h"
#include "extract/go_decl.h"

namespace declsift::batch {

// What the workers make of each file.
enum class Work {
  kDocument,  // the output document (FileOutcome::document)
  kRecords,   // the records (FileOutcome::records)
  kRichDocument,  // the rich form's FILE document (FileOutcome::document)
};

// One file's outcome, or an unreadable directory's.
struct FileOutcome {
  std::string path;
  // An extract::ExitStatus: kSuccess, kReadFailure (a file or a directory
  // that could not be read), kParseFailure, or any other status that
  // describing the file gave, such as kOutOfMemory.
  int status = 0;
  // Unless kSuccess: the failure line of `declsift PATH` without "ERR: ".
  std::string failureText;
  // The error number behind a read failure, else 0.
  int errorNumber = 0;
  // On kParseFailure: the first error in its parts, for bindings.
  extract::FirstParseError firstError;
  // On success with Work::kDocument: what `declsift PATH` prints, without
  // its line feed.
  std::string document;
  // Whether `document` is the rich form's FILE (Work::kRichDocument).
  bool richDocument = false;
  // On success with Work::kRecords.
  std::vector<extract::GoDecl> records;
  // The bytes read from the file.
  std::uint64_t sourceBytes = 0;
};

// The most worker threads that the programs and bindings let a run have:
// more would only cost memory.
inline constexpr unsigned kMostJobs = 1024;

struct RunOptions {
  WalkOptions walk;
  // Worker threads; 0 for defaultJobs().
  unsigned jobs = 0;
  // The most files, counted from the oldest one not yet taken by next(),
  // that the workers may have started or finished; 0 for 1,024 per job.
  // Besides, a worker starts no file while the finished outcomes in the
  // window hold half a megabyte per job or more. Both bound the memory held
  // by finished outcomes.
  std::size_t window = 0;
  Work work = Work::kDocument;
};

// The number of CPUs that this process may run on (its affinity), or the
// CPU time that its control groups allow (see groupLimits) when that is
// less, and no more than one for each 8 MB of their memory limit; at least
// 1.
unsigned defaultJobs();

// Walks `paths` on a thread of its own and describes the files found on
// `jobs` worker threads, handing out the outcomes in walk order. The path
// source is called on the walk's thread. Memory holds at most twice the
// window's outcomes (those in the window and those taken from it but not
// yet handed out) and a bounded list of found paths, whatever the number
// of files. The threads hand the files over in small groups, so that tiny
// files do not cost a wake-up each; a worker whose group turns out to hold
// large files gives back those it has not started on. Destroying the run
// stops it: the walk stops at once (after a call of the path source in
// progress returns), each worker after the file in hand, and the threads
// are joined. A file in hand that waits for its writer (a named FIFO, a
// terminal) is given up within source::kStopCheckInterval, so that no stop
// waits for a writer that may never come.
//
// When fewer than `jobs` workers can be made, the run goes on with those
// that were (jobs() says how many); when not even the walk's thread and one
// worker can be made, the constructor throws std::bad_alloc, since a
// thread's stack is memory.
//
// In a process forked from the one that made it, the run's threads do not
// exist: there next() throws std::runtime_error, cancel() does nothing, and
// destroying the run leaves the copy of its state alone (it is not freed).
class OrderedRun {
 public:
  OrderedRun(PathSource paths, RunOptions options);
  OrderedRun(std::vector<std::string> paths, RunOptions options);
  ~OrderedRun();
  OrderedRun(const OrderedRun&) = delete;
  OrderedRun& operator=(const OrderedRun&) = delete;

  // Waits for the next outcome in walk order and stores it in `outcome`;
  // false when the run is over or cancelled. An exception thrown by the
  // path source, the walk or a worker is rethrown here.
  bool next(FileOutcome& outcome);

  enum class Step { kOutcome, kEnd, kTimedOut };
  // The same, waiting at most `timeout`; with 0 it only looks.
  Step next(FileOutcome& outcome, std::chrono::milliseconds timeout);

  // Stops the run; next() then returns false.
  void cancel();

  // Whether this process is a child forked from the one that made the run.
  bool inherited() const;

  // Items found by the walk so far (files and unreadable directories).
  std::uint64_t found() const;
  // Whether the walk has ended, so that found() is the total.
  bool walkEnded() const;
  unsigned jobs() const;

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace declsift::batch
