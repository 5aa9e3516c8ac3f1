#include "batch_iterators.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "batch/json_lines.h"
#include "batch/ordered_run.h"
#include "batch/walk.h"
#include "failures.h"
#include "python_records.h"
#include "python_text.h"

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
      py::gil_scoped_release released;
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
      : run_(std::make_unique<batch::OrderedRun>(std::move(paths), options)) {}

  RunIterator(const RunIterator&) = delete;
  RunIterator& operator=(const RunIterator&) = delete;

  // Stopping joins the run's threads, which finish the files in hand; they
  // need no GIL, and other Python threads go on meanwhile.
  ~RunIterator() { close(); }

  void close() {
    py::gil_scoped_release released;
    std::lock_guard lock(busy_);
    run_.reset();
  }

  // The next outcome; with `line`, its declsift-batch line too, made while
  // the GIL is released. Stops the iteration at the end.
  batch::FileOutcome next(std::string* line) {
    batch::FileOutcome outcome;
    for (;;) {
      batch::OrderedRun::Step step = batch::OrderedRun::Step::kEnd;
      {
        py::gil_scoped_release released;
        std::lock_guard lock(busy_);
        if (run_) step = run_->next(outcome, kSignalCheckInterval);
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
  // Python threads may share the iterator: one takes an outcome at a time,
  // and close() waits for it.
  std::mutex busy_;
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
    if (outcome.status == extract::kSuccess) {
      return py::make_tuple(path, steal(recordsToPython(outcome.records)));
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
    return py::make_tuple(outcome.status, steal(textToPython(line_)));
  }

 private:
  std::string line_;
};

batch::RunOptions runOptions(const py::object& jobs, bool all, bool follow, batch::Work work) {
  batch::RunOptions options;
  options.walk = walkOptions(all, follow);
  options.work = work;
  if (!jobs.is_none()) {
    const long count = jobs.cast<long>();
    if (count < 1) throw py::value_error("jobs must be at least 1");
    options.jobs = static_cast<unsigned>(count);
  }
  return options;
}

template <typename Iterator>
void defineIterator(py::module_& module, const char* name) {
  py::class_<Iterator>(module, name)
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &Iterator::next)
      .def("close", &Iterator::close, "Stops the run and joins its threads.");
}

// The iterator class and the function that starts a run of it.
template <typename Iterator>
void defineRun(py::module_& module, const char* function, batch::Work work, const char* doc) {
  defineIterator<Iterator>(module, Iterator::kClassName);
  module.def(
      function,
      [work](py::handle paths, py::object jobs, bool all, bool follow) {
        return std::make_unique<Iterator>(pathList(paths), runOptions(jobs, all, follow, work));
      },
      py::arg("paths"), py::arg("jobs") = py::none(), py::kw_only(), py::arg("all") = false,
      py::arg("follow") = false, doc);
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
      py::arg("paths"), py::kw_only(), py::arg("all") = false, py::arg("follow") = false,
      "walk(paths, *, all=False, follow=False) -> iterator of (path, error)\n\n"
      "The files that declsift-batch describes for `paths`, in its order:\n"
      "(path, None) for each file and (path, OSError) for each named path\n"
      "or directory that cannot be read. A named directory is walked, depth first, each\n"
      "directory's entries in byte order, taking .go files and skipping\n"
      "what the go command skips unless `all`; links to directories are\n"
      "followed only with `follow`. Paths are str as os.fsdecode gives\n"
      "them, so os.fsencode gives back their bytes.");
  defineRun<RecordsIterator>(
      module, "describe_paths", batch::Work::kRecords,
      "describe_paths(paths, jobs=None, *, all=False, follow=False)\n"
      "    -> iterator of (path, records or exception)\n\n"
      "Describes the files of walk(paths) on `jobs` C++ threads (default:\n"
      "the CPUs this process may run on) and yields them in walk order:\n"
      "(path, records) as describe_file returns them, or (path, error) with\n"
      "the OSError, ParseError or MemoryError that describe_file would\n"
      "raise. Waiting releases the GIL; memory holds a bounded window of\n"
      "finished files. close() (or dropping the iterator) stops the run.");
  defineRun<LinesIterator>(
      module, "json_lines", batch::Work::kDocument,
      "json_lines(paths, jobs=None, *, all=False, follow=False)\n"
      "    -> iterator of (status, line)\n\n"
      "The run of describe_paths, as the lines that declsift-batch prints\n"
      "for the same paths (without line feeds), each with its status: 0,\n"
      "2 (read failure), 3 (parse failure) or 5 (memory ran out).");
}

}  // namespace declsift::python
