#include "batch_iterators.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "batch/json_lines.h"
#include "batch/malloc_arenas.h"
#include "batch/ordered_run.h"
#include "batch/walk.h"
#include "failures.h"
#include "forms.h"
#include "python_records.h"
#include "python_text.h"
#include "released_gil.h"

namespace declsift::python {
namespace {

// How long a wait for the next outcome lasts before the thread looks for a
// signal (Ctrl-C) to raise.
constexpr std::chrono::milliseconds kSignalCheckInterval{100};

batch::WalkOptions walkOptions(bool all, bool follow) {
  batch::WalkOptions options;
  options.all = all;
  options.follow = follow;
  return options;
}

py::object pathToPython(const std::string& path) { return steal(fileNameToPython(path)); }

// The items of the walk: (path, None) for a file, (path, OSError) for a
// named path or a directory that cannot be read. Each step reads directories with the
// GIL released.
class WalkIterator {
 public:
  WalkIterator(std::vector<std::string> paths, batch::WalkOptions options)
      : walk_(std::move(paths), options) {}

  py::tuple next() {
    batch::WalkItem item;
    bool found = false;
    {
      ReleasedGil released;
      std::lock_guard lock(busy_);
      found = walk_.next(item);
    }
    if (!found) throw py::stop_iteration();
    py::object path = pathToPython(item.path);
    if (item.isFile()) return py::make_tuple(path, py::none());
    return py::make_tuple(path, failureError(item.status, item.failure, item.errorNumber, {}, path));
  }

 private:
  // Python threads may share the iterator; only one walks at a time.
  std::mutex busy_;
  batch::Walk walk_;
};

// An ordered run over the walk of the paths, the files described on the
// run's C++ threads while Python takes the outcomes in walk order. The wait
// for each one releases the GIL.
class RunIterator {
 public:
  RunIterator(std::vector<std::string> paths, batch::RunOptions options)
      : run_(startRun(std::move(paths), options)) {}

  RunIterator(const RunIterator&) = delete;
  RunIterator& operator=(const RunIterator&) = delete;

  // Stopping joins the run's threads, which finish the files in hand; they
  // need no GIL, and other Python threads go on meanwhile.
  ~RunIterator() { close(); }

  void close() {
    if (inherited()) {
      // The run leaves the parent's state alone.
      run_.reset();
      return;
    }
    // A thread that waits in next() takes busy_ again after each look for a
    // signal: told first, it stops waiting, so that the lock comes free.
    closing_ = true;
    ReleasedGil released;
    std::lock_guard lock(busy_);
    run_.reset();
  }

  // The next outcome; with `line`, its declsift-batch line too, made while
  // the GIL is released. Stops the iteration at the end.
  batch::FileOutcome next(std::string* line) {
    batch::FileOutcome outcome;
    if (inherited() && run_) run_->next(outcome);  // throws: its threads are not here
    for (;;) {
      batch::OrderedRun::Step step = batch::OrderedRun::Step::kEnd;
      {
        ReleasedGil released;
        std::lock_guard lock(busy_);
        if (run_ && !closing_) step = run_->next(outcome, kSignalCheckInterval);
        if (step == batch::OrderedRun::Step::kOutcome && line != nullptr) {
          line->clear();
          batch::appendOutcomeLine(*line, outcome);
          line->pop_back();
        }
      }
      if (step == batch::OrderedRun::Step::kOutcome) return outcome;
      if (step == batch::OrderedRun::Step::kEnd) {
        close();
        throw py::stop_iteration();
      }
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
  }

 private:
  // Under an address-space limit the run's threads would each reserve a
  // malloc arena of 64 MB, which the files need: the arenas are bounded as
  // the programs bound them, before the threads start.
  static std::unique_ptr<batch::OrderedRun> startRun(std::vector<std::string> paths,
                                                     const batch::RunOptions& options) {
    batch::boundMallocArenas();
    return std::make_unique<batch::OrderedRun>(std::move(paths), options);
  }

  // Whether this process is a child forked from the one that started the
  // run. There busy_ may be held for ever by a thread that the child does
  // not have, so it is left alone.
  bool inherited() const { return ::getpid() != owner_; }

  const pid_t owner_ = ::getpid();
  // Python threads may share the iterator: one takes an outcome at a time,
  // and close() waits for it.
  std::mutex busy_;
  std::atomic<bool> closing_{false};
  std::unique_ptr<batch::OrderedRun> run_;
};

// describe_paths: (path, records) or (path, exception).
class RecordsIterator : public RunIterator {
 public:
  static constexpr const char* kClassName = "RecordsIterator";
  using RunIterator::RunIterator;

  py::tuple next() {
    batch::FileOutcome outcome = RunIterator::next(nullptr);
    py::object path = pathToPython(outcome.path);
    if (outcome.status == extract::kSuccess && outcome.richDocument) {
      return py::make_tuple(path, richFileToPython(outcome.document));
    }
    if (outcome.status == extract::kSuccess) {
      return py::make_tuple(path, describedResult(recordsToPython(outcome.records), outcome.path));
    }
    return py::make_tuple(path, failureError(outcome.status, outcome.failureText,
                                             outcome.errorNumber, outcome.firstError, path));
  }
};

// json_lines: (status, line), the line as declsift-batch writes it.
class LinesIterator : public RunIterator {
 public:
  static constexpr const char* kClassName = "LinesIterator";
  using RunIterator::RunIterator;

  py::tuple next() {
    batch::FileOutcome outcome = RunIterator::next(&line_);
    return py::make_tuple(outcome.status, describedResult(textToPython(line_), outcome.path));
  }

 private:
  std::string line_;
};

batch::RunOptions runOptions(const py::object& jobs, bool all, bool follow, bool walked,
                             batch::Work work) {
  batch::RunOptions options;
  options.walk = walkOptions(all, follow);
  options.walk.alreadyWalked = walked;
  options.work = work;
  options.jobs = jobsArgument(jobs);
  return options;
}

template <typename Iterator>
void defineIterator(py::module_& module, const char* name) {
  py::class_<Iterator>(module, name)
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &Iterator::next)
      .def("close", &Iterator::close, "Stops the run and joins its threads.");
}

// The iterator class and the function that starts a run of it; the rich
// form's run makes FILE documents whichever the function.
template <typename Iterator>
void defineRun(py::module_& module, const char* function, batch::Work work) {
  defineIterator<Iterator>(module, Iterator::kClassName);
  module.def(
      function,
      [work](py::handle paths, py::object jobs, bool all, bool follow, std::string_view form,
             bool walked) {
        const batch::Work chosen = isRichForm(form) ? batch::Work::kRichDocument : work;
        return std::make_unique<Iterator>(pathList(paths),
                                          runOptions(jobs, all, follow, walked, chosen));
      },
      py::arg("paths"), py::arg("jobs") = py::none(), py::kw_only(), py::arg("all") = false,
      py::arg("follow") = false, py::arg("form") = "basic", py::arg("walked") = false);
}

}  // namespace

void defineBatchIterators(py::module_& module) {
  py::class_<WalkIterator>(module, "WalkIterator")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &WalkIterator::next);

  module.def(
      "walk",
      [](py::handle paths, bool all, bool follow) {
        return std::make_unique<WalkIterator>(pathList(paths), walkOptions(all, follow));
      },
      py::arg("paths"), py::kw_only(), py::arg("all") = false, py::arg("follow") = false);
  defineRun<RecordsIterator>(module, "describe_paths", batch::Work::kRecords);
  defineRun<LinesIterator>(module, "json_lines", batch::Work::kDocument);
}

}  // namespace declsift::python
