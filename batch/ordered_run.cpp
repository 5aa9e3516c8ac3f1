#include "batch/ordered_run.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "batch/descriptors.h"
#include "batch/group_limits.h"
#include "batch/held_directory.h"
#include "batch/malloc_arenas.h"
#include "extract/describe.h"
#include "extract/rich.h"
#include "source/errno_text.h"
#include "source/thread_with_stack.h"

namespace declsift::batch {
namespace {

// Found paths waiting for a worker, at most: enough to keep the progress
// count well ahead of the workers, under a megabyte. The list is full
// whenever the walk runs ahead, so this is memory that a larger tree holds
// where a tree of a few thousand files does not.
constexpr std::size_t kPendingLimit = 4096;
// The window holds finished outcomes up to this many bytes per job, and
// this many files per job unless the caller sets its own count: wide
// enough that workers go on past a file that takes long (the generated
// rewrite rules of the Go compiler run to megabytes) while its outcome
// holds up the output; more only holds memory that a large tree fills and
// a small one does not.
constexpr std::size_t kWindowBytesPerJob = std::size_t{512} << 10;
constexpr std::size_t kWindowPerJob = 1024;
// Outcomes that next() moves out of the window at once, at most: enough
// to take the lock once per many files, few enough that the outcomes out
// of the window do not double its memory.
constexpr std::size_t kReadyAtOnce = 64;
// The default job count leaves each job this much of a control group's
// memory limit, past which the kernel kills the process. Over the Go tree
// a run takes about 7 MB and 1 MB more per job at its peak (16 MB at
// `-j 8`, 71 MB at `-j 64`), so this leaves room for the files of other
// trees to take several times as much, and for the rest of a process that
// calls the library.
constexpr std::size_t kMemoryPerDefaultJob = std::size_t{8} << 20;
// Items handed from the walk to the workers at once, at most, and taken by
// a worker. A worker's group gives back the items it has not started on
// once it has read this many bytes, if no other worker has taken items
// since, so that a group of large files does not leave the others idle.
constexpr std::size_t kGroupSize = 64;
constexpr std::size_t kWorkerGroupSize = 8;
constexpr std::uint64_t kWorkerGroupBytes = std::uint64_t{64} << 10;
// Workers get a stack as large as the one the parser keeps for large input
// (outside sanitizer builds), so that it runs in place for every file
// rather than switching to a large stack for large ones, which would
// reserve a second stack per worker. Only the pages used are committed,
// and those of a large file are given back after it. Under a memory limit
// the workers share an eighth of it, with this least each, and no more of
// them are made than that eighth holds.
constexpr std::size_t kWorkerStackBytes = std::size_t{1} << 30;
constexpr std::size_t kLeastWorkerStackBytes = std::size_t{1} << 20;
// The walk's thread also runs the caller's path source, so it gets this
// stack or none.
constexpr std::size_t kWalkStackBytes = std::size_t{8} << 20;

// A found item on its way to a worker, in one cache line, since thousands
// of them wait at once: the path of a file and how it is read, or the walk's
// item for a path that could not be taken.
struct Found {
  std::string path;
  // The directory that a walked file is read from.
  std::shared_ptr<const HeldDirectory> directory;
  std::unique_ptr<WalkItem> failed;
  // For a file named: read as a walk's entry by its whole path
  // (WalkOptions::alreadyWalked), not as named.
  bool readAsEntry = false;
};
static_assert(sizeof(Found) <= 64);

// `item` as it waits for a worker; a walked file is read from `directory`.
Found waiting(WalkItem& item, const std::shared_ptr<const HeldDirectory>& directory) {
  Found found;
  if (!item.isFile()) {
    found.failed = std::make_unique<WalkItem>(std::move(item));
    return found;
  }
  found.path = std::move(item.path);
  if (item.walked()) {
    found.directory = directory;
  } else {
    found.readAsEntry = !item.readAsNamed();
  }
  return found;
}

source::Opening openingOf(const Found& found) {
  if (found.directory) {
    return source::Opening::entryOf(found.directory->fd(), found.directory->nameStart());
  }
  return found.readAsEntry ? source::Opening::entryOf(AT_FDCWD, 0) : source::Opening::kAsNamed;
}

template <typename Described>
void takeFailure(FileOutcome& outcome, Described& described) {
  outcome.status = described.exitStatus;
  outcome.errorNumber = described.errorNumber;
  outcome.sourceBytes = described.sourceBytes;
  if (described.failed) {
    outcome.failureText = std::move(described.failureText);
    outcome.firstError = std::move(described.firstError);
  }
}

FileOutcome describeItem(Found& found, Work work, const source::StopCheck& stop) {
  FileOutcome outcome;
  if (found.failed) {
    outcome.path = std::move(found.failed->path);
    outcome.status = found.failed->status;
    outcome.failureText = std::move(found.failed->failure);
    outcome.errorNumber = found.failed->errorNumber;
    return outcome;
  }
  const std::string& path = found.path;
  const source::Opening opening = openingOf(found);
  if (work == Work::kRichDocument) {
    extract::EncodedRichDescription described = extract::encodeRichFile(path, opening, stop);
    takeFailure(outcome, described);
    outcome.document = std::move(described.document);
    outcome.richDocument = true;
  } else if (work == Work::kDocument) {
    extract::EncodedDescription described = extract::encodeFile(path, opening, stop);
    takeFailure(outcome, described);
    outcome.document = std::move(described.document);
  } else {
    extract::Description described = extract::describeFile(path, opening, stop);
    takeFailure(outcome, described);
    outcome.records = std::move(described.records);
  }
  outcome.path = std::move(found.path);
  return outcome;
}

// The memory that a finished outcome holds, near enough to bound the window:
// by capacity, since a document is reserved for the most its records could
// take, about a third more than they take in the Go tree.
std::size_t heldBytes(const FileOutcome& outcome) {
  return sizeof outcome + outcome.path.capacity() + outcome.failureText.capacity() +
         outcome.document.capacity() + outcome.records.capacity() * sizeof(extract::GoDecl);
}

}  // namespace

unsigned defaultJobs() {
  unsigned cpus = 0;
  cpu_set_t affinity;
  CPU_ZERO(&affinity);
  if (sched_getaffinity(0, sizeof affinity, &affinity) == 0) {
    cpus = static_cast<unsigned>(CPU_COUNT(&affinity));
  }
  if (cpus == 0) cpus = std::max(std::thread::hardware_concurrency(), 1u);
  const GroupLimits limits = groupLimits();
  if (limits.cpus > 0) cpus = std::min(cpus, limits.cpus);
  const std::size_t withinMemory =
      std::max<std::size_t>(limits.memoryBytes / kMemoryPerDefaultJob, 1);
  return static_cast<unsigned>(std::min<std::size_t>(cpus, withinMemory));
}

// Every member from the mutex to `failure` is guarded by it. Sequence numbers count the
// walk's items from 0: the walk has found `found` of them, the workers have
// taken `taken`, and next() has handed out `delivered`. The window lets the
// workers take an item while fewer than `options.window` items are taken
// and not handed out, and the finished ones among them hold fewer than
// `windowBytes`.
struct OrderedRun::Shared {
  const pid_t owner = ::getpid();
  RunOptions options;
  PathSource paths;
  // The directories held open for found files (see HeldDirectory): counted
  // by each as it opens and closes, read by the walk under the lock. First,
  // so that it outlives every item that holds one.
  std::atomic<std::size_t> heldDirectories{0};
  std::size_t mostHeldDirectories = 1;

  mutable std::mutex mutex;
  std::condition_variable walkMayGo;     // the start, room in `pending`, or cancelled
  std::condition_variable workerMayGo;   // an item within the window, or the end
  std::condition_variable outcomeReady;  // the next outcome, or the end
  std::deque<Found> pending;             // found, not taken; the first is number `taken`
  std::uint64_t found = 0;
  std::uint64_t taken = 0;
  std::uint64_t delivered = 0;
  // Workers with files in hand, and the most at once: each holds one file
  // open at a time, within the descriptors that the walk and the held
  // directories leave.
  std::size_t busy = 0;
  std::size_t mostBusy = 0;
  // Outcome number `delivered` + i at index i, once finished; it grows as
  // far as the workers run ahead.
  std::deque<std::optional<FileOutcome>> finished;
  std::size_t finishedBytes = 0;
  std::size_t windowBytes = 0;
  // Set once every thread of the run is made: until then the walk waits,
  // so that a thread that cannot be made never leaves it waiting in the
  // path source, where nothing could stop it.
  bool started = false;
  bool walkEnded = false;
  // While the walk waits for a held directory to be let go.
  bool walkAwaitsDirectory = false;
  // Set under the lock, and read without it too, by a worker whose file
  // waits for its writer (a named FIFO or a terminal), which it gives up.
  std::atomic<bool> cancelled{false};
  std::exception_ptr failure;

  // Outcomes taken from `finished`, not yet handed out: only the caller of
  // next() uses them, without the lock.
  std::deque<FileOutcome> ready;

  // Last: the threads start once everything above exists, and are joined
  // first on destruction.
  std::vector<std::unique_ptr<source::ThreadWithStack>> threads;

  void fail(std::exception_ptr exception) {
    std::lock_guard lock(mutex);
    if (!failure) failure = exception;
    cancelled = true;
    notifyAll();
  }

  void notifyAll() {
    walkMayGo.notify_all();
    workerMayGo.notify_all();
    outcomeReady.notify_all();
  }

  // Hands the found items over in groups, to take the lock once per group;
  // a group goes out early when the walk is about to wait for a named path.
  // The files of a directory hold it open from the first one found there
  // until the last one is read.
  void walkLoop() {
    {
      std::unique_lock lock(mutex);
      walkMayGo.wait(lock, [&] { return cancelled || started; });
      if (cancelled) return;
    }
    try {
      Walk walk(std::move(paths), options.walk);
      std::vector<Found> group;
      std::shared_ptr<const HeldDirectory> directory;
      std::uint64_t visit = 0;
      WalkItem item;
      for (;;) {
        const bool more = walk.next(item);
        if (more && item.walked() && item.directoryVisit != visit) {
          directory.reset();
          if (!awaitDirectoryRoom(group)) return;
          directory = HeldDirectory::duplicate(item.directory, item.nameStart, heldDirectories);
          if (directory) {
            visit = item.directoryVisit;
          } else {
            failToHold(item, errno);
          }
        }
        if (more) group.push_back(waiting(item, directory));
        if (more && group.size() < kGroupSize && !walk.willAskForPath()) continue;
        std::unique_lock lock(mutex);
        if (!handOver(group, lock)) return;
        if (!more) walkEnded = true;
        workerMayGo.notify_all();
        if (!more) {
          outcomeReady.notify_all();
          return;
        }
      }
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // With the lock held: moves `group` to `pending` as it has room; false
  // when the run is cancelled.
  bool handOver(std::vector<Found>& group, std::unique_lock<std::mutex>& lock) {
    for (Found& found : group) {
      walkMayGo.wait(lock, [&] { return cancelled || pending.size() < kPendingLimit; });
      if (cancelled) return false;
      pending.push_back(std::move(found));
      ++this->found;
    }
    group.clear();
    return true;
  }

  // Waits, with the walk at the first file of a directory, until the run may
  // hold one more directory open. The files found so far go to the workers
  // first: they hold the directories to be let go. False when the run is
  // cancelled.
  bool awaitDirectoryRoom(std::vector<Found>& group) {
    if (heldDirectories < mostHeldDirectories) return true;
    std::unique_lock lock(mutex);
    if (!handOver(group, lock)) return false;
    workerMayGo.notify_all();
    walkAwaitsDirectory = true;
    walkMayGo.wait(lock, [&] { return cancelled || heldDirectories < mostHeldDirectories; });
    walkAwaitsDirectory = false;
    return !cancelled;
  }

  // A file whose directory could not be held fails as its open would.
  static void failToHold(WalkItem& item, int number) {
    item.failure = source::operationFailure("open", item.path, number);
    item.errorNumber = number;
    item.status = number == ENOMEM ? extract::kOutOfMemory : extract::kReadFailure;
  }

  bool windowHasRoom() const {
    return taken < delivered + options.window && finishedBytes < windowBytes;
  }

  // Takes a group of items at a time: a share of those waiting, within the
  // window, so that small files cost the lock once per group.
  void workLoop() {
    growThreadHeapAhead();
    try {
      const source::StopCheck stop = [this] { return cancelled.load(); };
      std::vector<Found> items;
      std::vector<FileOutcome> outcomes;
      std::unique_lock lock(mutex);
      for (;;) {
        workerMayGo.wait(lock, [&] {
          return cancelled || (walkEnded && pending.empty()) ||
                 (!pending.empty() && windowHasRoom() && busy < mostBusy);
        });
        if (cancelled || pending.empty()) return;
        const std::uint64_t first = taken;
        const std::size_t room = static_cast<std::size_t>(delivered + options.window - taken);
        const std::size_t share = std::max<std::size_t>(1, pending.size() / (2 * options.jobs));
        std::size_t count = std::min({share, room, kWorkerGroupSize});
        for (std::size_t index = 0; index < count; ++index) {
          items.push_back(std::move(pending.front()));
          pending.pop_front();
        }
        taken += count;
        ++busy;
        if (pending.size() + count >= kPendingLimit) walkMayGo.notify_one();
        lock.unlock();
        std::uint64_t bytes = 0;
        bool mayGiveBack = true;
        for (Found& item : items) {
          outcomes.push_back(describeItem(item, options.work, stop));
          bytes += outcomes.back().sourceBytes;
          if (mayGiveBack && bytes >= kWorkerGroupBytes && outcomes.size() < count) {
            mayGiveBack = giveBack(items, first, count, outcomes.size());
            if (mayGiveBack) {
              count = outcomes.size();
              break;
            }
          }
        }
        items.clear();
        lock.lock();
        for (std::size_t index = 0; index < count; ++index) {
          const std::size_t at = static_cast<std::size_t>(first + index - delivered);
          if (finished.size() <= at) finished.resize(at + 1);
          finishedBytes += heldBytes(outcomes[index]);
          finished[at] = std::move(outcomes[index]);
        }
        outcomes.clear();
        if (walkAwaitsDirectory) walkMayGo.notify_one();
        if (busy-- == mostBusy) workerMayGo.notify_one();
        if (first == delivered) outcomeReady.notify_one();
      }
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // Puts the items of a group from `described` on back at the front of
  // `pending` for any worker to take, unless another worker has taken items
  // after the group (they are then busy, and the group's numbers no longer
  // run on into `pending`). Takes the lock; true when the items went back.
  bool giveBack(std::vector<Found>& items, std::uint64_t first, std::size_t count,
                std::size_t described) {
    std::lock_guard lock(mutex);
    if (taken != first + count) return false;
    for (std::size_t index = count; index-- > described;) {
      pending.push_front(std::move(items[index]));
    }
    taken = first + described;
    workerMayGo.notify_all();
    return true;
  }

  bool over() const { return cancelled || (walkEnded && delivered == found); }
  bool nextReady() const { return !finished.empty() && finished.front().has_value(); }

  // With the lock held and the next outcome ready: moves it and those ready
  // after it, kReadyAtOnce at most, to `ready`, out of the window.
  void takeReady() {
    while (nextReady() && ready.size() < kReadyAtOnce) {
      finishedBytes -= heldBytes(*finished.front());
      ready.push_back(std::move(*finished.front()));
      finished.pop_front();
      ++delivered;
    }
    workerMayGo.notify_all();
  }

  bool handOut(FileOutcome& outcome) {
    if (ready.empty()) return false;
    outcome = std::move(ready.front());
    ready.pop_front();
    return true;
  }
};

OrderedRun::OrderedRun(PathSource paths, RunOptions options) : shared_(std::make_unique<Shared>()) {
  if (options.jobs == 0) options.jobs = defaultJobs();
  if (options.window == 0) options.window = kWindowPerJob * options.jobs;
  shared_->options = options;
  shared_->paths = std::move(paths);
  shared_->windowBytes = kWindowBytesPerJob * options.jobs;
  const std::size_t freeNow = freeDescriptors();
  shared_->mostBusy = std::min<std::size_t>(options.jobs, readDescriptors(freeNow));
  shared_->mostHeldDirectories = heldDirectoryDescriptors(freeNow, shared_->mostBusy);
  Shared& shared = *shared_;
  try {
    // The walk's thread comes first, so that the workers take only the
    // threads that are left.
    shared.threads.push_back(std::make_unique<source::ThreadWithStack>(
        kWalkStackBytes, kWalkStackBytes, [&shared] { shared.walkLoop(); }));
    const std::size_t mostWorkers =
        source::threadsWithinLimit(options.jobs, kLeastWorkerStackBytes);
    const std::size_t workerStackBytes = std::max(
        source::stackBytesWithinLimit(kWorkerStackBytes, mostWorkers), kLeastWorkerStackBytes);
    unsigned workers = 0;
    for (; workers < mostWorkers; ++workers) {
      try {
        shared.threads.push_back(std::make_unique<source::ThreadWithStack>(
            workerStackBytes, kLeastWorkerStackBytes, [&shared] { shared.workLoop(); }));
      } catch (...) {
        // Threads or memory are short (a thread's stack is memory, and so
        // is every thread under the process limit): the run goes on with
        // the workers that were made.
        if (workers == 0) throw std::bad_alloc();
        break;
      }
    }
    // The workers read the count under the lock.
    std::lock_guard lock(shared.mutex);
    shared.options.jobs = workers;
    shared.started = true;
    shared.walkMayGo.notify_all();
  } catch (const std::system_error&) {
    cancel();
    shared.threads.clear();
    throw std::bad_alloc();
  } catch (...) {
    cancel();
    shared.threads.clear();
    throw;
  }
}

OrderedRun::OrderedRun(std::vector<std::string> paths, RunOptions options)
    : OrderedRun(pathsFrom(std::move(paths)), options) {}

OrderedRun::~OrderedRun() {
  if (inherited()) {
    // The threads are the parent's, and any of them may have held the lock
    // at fork(): the copy of the shared state is left as it is.
    static_cast<void>(shared_.release());
    return;
  }
  cancel();
  shared_->threads.clear();
}

bool OrderedRun::inherited() const { return ::getpid() != shared_->owner; }

void OrderedRun::cancel() {
  if (inherited()) return;
  std::lock_guard lock(shared_->mutex);
  shared_->cancelled = true;
  shared_->notifyAll();
}

bool OrderedRun::next(FileOutcome& outcome) {
  return next(outcome, std::chrono::milliseconds::max()) == Step::kOutcome;
}

OrderedRun::Step OrderedRun::next(FileOutcome& outcome, std::chrono::milliseconds timeout) {
  if (inherited()) {
    throw std::runtime_error(
        "this run was started by the process that forked this one, and its threads are not "
        "here: start a new run in this process");
  }
  Shared& shared = *shared_;
  if (shared.handOut(outcome)) return Step::kOutcome;
  std::unique_lock lock(shared.mutex);
  auto arrived = [&] { return shared.over() || shared.nextReady(); };
  if (timeout == std::chrono::milliseconds::max()) {
    shared.outcomeReady.wait(lock, arrived);
  } else if (!shared.outcomeReady.wait_for(lock, timeout, arrived)) {
    return Step::kTimedOut;
  }
  if (shared.failure) std::rethrow_exception(shared.failure);
  if (shared.cancelled || !shared.nextReady()) return Step::kEnd;
  shared.takeReady();
  lock.unlock();
  shared.handOut(outcome);
  return Step::kOutcome;
}

std::uint64_t OrderedRun::found() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->found;
}

bool OrderedRun::walkEnded() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->walkEnded;
}

unsigned OrderedRun::jobs() const { return shared_->options.jobs; }

}  // namespace declsift::batch
