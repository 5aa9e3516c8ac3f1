#include "batch/ordered_run.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "batch/descriptors.h"
#include "extract/describe.h"
#include "extract/rich.h"
#include "source/thread_with_stack.h"

namespace declsift::batch {
namespace {

// Found paths waiting for a worker, at most: enough to keep the progress
// count well ahead of the workers, under a megabyte. The list is full
// whenever the walk runs ahead, so this is memory that a larger tree holds
// where a tree of a few thousand files does not.
constexpr std::size_t kPendingLimit = 4096;
// The window holds finished outcomes up to this many bytes per job, and
// this many files per job unless the caller sets its own count. Since the
// largest files start early (below), the output waits on them seldom, and
// half a megabyte per job keeps the workers going past a file that takes
// long; more only holds memory that a large tree fills and a small one
// does not.
constexpr std::size_t kWindowBytesPerJob = std::size_t{512} << 10;
constexpr std::size_t kWindowPerJob = 1024;
// Outcomes that next() moves out of the window at once, at most: enough
// to take the lock once per many files, few enough that the outcomes out
// of the window do not double its memory.
constexpr std::size_t kReadyAtOnce = 64;
// Items handed from the walk to the workers at once, at most. A worker
// takes a file of kLargeFileBytes or more alone, the largest in the window
// first (while the finished outcomes hold less than half the window's
// bytes), so that the largest files neither end the run late nor hold up
// the output while the window fills. Smaller ones it takes in walk order,
// in groups of at most kWorkerGroupSize files and, but for the last file,
// fewer than kWorkerGroupBytes. Out of walk order, the large files in hand
// at once hold at most kLargeBytesInHand (or one file larger than that):
// the memory of their parses is what peaks when many of them meet.
constexpr std::size_t kGroupSize = 64;
constexpr std::uint64_t kLargeFileBytes = std::uint64_t{64} << 10;
constexpr std::size_t kWorkerGroupSize = 8;
// A file's size costs the walk a stat call, and orders the work only where
// files wait for workers: the walk gives sizes while at least this many
// files per job wait. When the workers take files about as fast as the walk
// finds them (many small files, many jobs), the walk is what the run waits
// on, and it goes without.
constexpr std::size_t kSizesWorthWaiting = kWorkerGroupSize;
constexpr std::uint64_t kWorkerGroupBytes = kLargeFileBytes;
constexpr std::uint64_t kLargeBytesInHand = std::uint64_t{4} << 20;
// Workers get a stack as large as the one the parser keeps for large input
// (outside sanitizer builds), so that it runs in place for every file
// rather than handing large ones to a thread of its own, which would add a
// malloc arena per worker and a hand-off per file. Only the pages used are
// committed, and those of a large file are given back after it. Under an
// address-space limit the workers share an eighth of it, with this least
// each.
constexpr std::size_t kWorkerStackBytes = std::size_t{1} << 30;
constexpr std::size_t kLeastWorkerStackBytes = std::size_t{1} << 20;
// The walk's thread also runs the caller's path source, so it gets this
// stack or none.
constexpr std::size_t kWalkStackBytes = std::size_t{8} << 20;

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

FileOutcome describeItem(WalkItem& item, Work work) {
  FileOutcome outcome;
  const source::Opening opening = item.walked ? source::Opening::kWalked : source::Opening::kAsNamed;
  if (!item.isFile()) {
    outcome.status = item.status;
    outcome.failureText = std::move(item.failure);
    outcome.errorNumber = item.errorNumber;
  } else if (work == Work::kRichDocument) {
    extract::EncodedRichDescription described = extract::encodeRichFile(item.path, opening);
    takeFailure(outcome, described);
    outcome.document = std::move(described.document);
    outcome.richDocument = true;
  } else if (work == Work::kDocument) {
    extract::EncodedDescription described = extract::encodeFile(item.path, opening);
    takeFailure(outcome, described);
    outcome.document = std::move(described.document);
  } else {
    extract::Description described = extract::describeFile(item.path, opening);
    takeFailure(outcome, described);
    outcome.records = std::move(described.records);
  }
  outcome.path = std::move(item.path);
  return outcome;
}

// The memory that a finished outcome holds, near enough to bound the window.
std::size_t heldBytes(const FileOutcome& outcome) {
  return sizeof outcome + outcome.path.size() + outcome.failureText.size() +
         outcome.document.size() + outcome.records.size() * sizeof(extract::GoDecl);
}

}  // namespace

unsigned defaultJobs() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    const int count = CPU_COUNT(&cpus);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

// A found item and its number in walk order.
struct Numbered {
  std::uint64_t number = 0;
  WalkItem item;
};

// A large file waiting in the window: its size and number. The largest
// comes first and, among those of one size, the first found.
using SizeAndNumber = std::pair<std::uint64_t, std::uint64_t>;
struct LargerFirst {
  bool operator()(const SizeAndNumber& a, const SizeAndNumber& b) const {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  }
};

// Every member from the mutex to `failure` is guarded by it. Sequence numbers count the
// walk's items from 0: the walk has found `found` of them and next() has
// handed out `delivered`. An item is in the window once its number is below
// `delivered + options.window`; the workers start only items in the window,
// and none while the finished outcomes in it hold `windowBytes` or more,
// but for the item that next() waits for.
struct OrderedRun::Shared {
  const pid_t owner = ::getpid();
  RunOptions options;
  PathSource paths;

  mutable std::mutex mutex;
  std::condition_variable walkMayGo;     // the start, room for found items, or cancelled
  std::condition_variable workerMayGo;   // an item within the window, or the end
  std::condition_variable outcomeReady;  // the next outcome, or the end
  // Found and not started, `waiting()` in all: beyond the window, in walk
  // order; in it, small files in walk order, and large ones by number and
  // largest first.
  std::deque<Numbered> beyond;
  std::deque<Numbered> small;
  std::map<std::uint64_t, WalkItem> large;
  std::set<SizeAndNumber, LargerFirst> largestFirst;
  std::uint64_t found = 0;
  std::uint64_t delivered = 0;
  // Workers with files in hand, and the most at once: each holds one file
  // open at a time, within the descriptors that the walk leaves.
  std::size_t busy = 0;
  std::size_t mostBusy = 0;
  // Outcome number `delivered` + i at index i, once finished; it grows as
  // far as the workers run ahead.
  std::deque<std::optional<FileOutcome>> finished;
  std::size_t finishedBytes = 0;
  std::size_t windowBytes = 0;
  // The bytes of the large files that workers have in hand.
  std::uint64_t largeBytesInHand = 0;
  // Set once every thread of the run is made: until then the walk waits,
  // so that a thread that cannot be made never leaves it waiting in the
  // path source, where nothing could stop it.
  bool started = false;
  bool walkEnded = false;
  bool cancelled = false;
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

  std::size_t waiting() const { return beyond.size() + small.size() + large.size(); }

  // Moves the items that the window has reached out of `beyond`.
  void admit() {
    while (!beyond.empty() && beyond.front().number < delivered + options.window) {
      Numbered& next = beyond.front();
      if (next.item.size >= kLargeFileBytes) {
        largestFirst.emplace(next.item.size, next.number);
        large.emplace(next.number, std::move(next.item));
      } else {
        small.push_back(std::move(next));
      }
      beyond.pop_front();
    }
  }

  // Hands the found items over in groups, to take the lock once per group;
  // a group goes out early when the walk is about to wait for a named path.
  // The first groups are shorter, so that the workers start at once.
  void walkLoop() {
    {
      std::unique_lock lock(mutex);
      walkMayGo.wait(lock, [&] { return cancelled || started; });
      if (cancelled) return;
    }
    try {
      Walk walk(std::move(paths), options.walk);
      std::vector<WalkItem> group;
      std::size_t groupSize = 1;
      WalkItem item;
      for (;;) {
        const bool more = walk.next(item);
        if (more) group.push_back(std::move(item));
        if (more && group.size() < groupSize && !walk.willAskForPath()) continue;
        groupSize = std::min(2 * groupSize, kGroupSize);
        std::unique_lock lock(mutex);
        for (WalkItem& found : group) {
          walkMayGo.wait(lock, [&] { return cancelled || waiting() < kPendingLimit; });
          if (cancelled) return;
          beyond.push_back({this->found++, std::move(found)});
          admit();
        }
        group.clear();
        walk.giveSizes(waiting() >= kSizesWorthWaiting * options.jobs);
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

  // The window's bytes: with half of them used, workers take files in walk
  // order only, so that the outcomes of large files finished early leave
  // room for the files before them; with all used, only the file that
  // next() waits for, and those after it.
  bool inWalkOrderOnly() const { return 2 * finishedBytes >= windowBytes; }
  bool windowFull() const { return finishedBytes >= windowBytes; }

  enum class Pick { kNothing, kLarge, kSmallGroup };
  struct Choice {
    Pick pick = Pick::kNothing;
    SizeAndNumber large;  // with kLarge
    // With kSmallGroup: the small files to take come before this number.
    std::uint64_t before = 0;
  };

  // What a worker may start now: out of walk order, the largest of the
  // large files that fits, or else small files; in walk order only, the
  // first file waiting, and after a small file the small ones up to the
  // next large one.
  Choice choose() const {
    if (busy >= mostBusy || (small.empty() && large.empty())) return {};
    const std::uint64_t firstLarge = large.empty() ? found : large.begin()->first;
    const std::uint64_t firstSmall = small.empty() ? found : small.front().number;
    if (windowFull() && std::min(firstLarge, firstSmall) != delivered) return {};
    if (!inWalkOrderOnly()) {
      // The largest that fits beside those in hand, or any when none is.
      const std::uint64_t room = largeBytesInHand == 0
                                     ? UINT64_MAX
                                     : kLargeBytesInHand - std::min(kLargeBytesInHand, largeBytesInHand);
      const auto largest = largestFirst.lower_bound({room, 0});
      if (largest != largestFirst.end()) return {Pick::kLarge, *largest, 0};
      if (!small.empty()) return {Pick::kSmallGroup, {}, found};
    }
    if (firstSmall < firstLarge) return {Pick::kSmallGroup, {}, firstLarge};
    return {Pick::kLarge, {large.begin()->second.size, firstLarge}, 0};
  }

  // Moves into `items` what choose() picked; a group of small files holds
  // a share of those waiting, so that small files cost the lock once per
  // group.
  void take(const Choice& choice, std::vector<Numbered>& items) {
    if (choice.pick == Pick::kLarge) {
      takeLarge(items, choice.large);
      return;
    }
    const std::size_t share = std::max<std::size_t>(1, small.size() / (2 * options.jobs));
    const std::size_t count = std::min(share, kWorkerGroupSize);
    std::uint64_t bytes = 0;
    while (items.size() < count && !small.empty() && bytes < kWorkerGroupBytes &&
           small.front().number < choice.before) {
      bytes += small.front().item.size;
      items.push_back(std::move(small.front()));
      small.pop_front();
    }
  }

  void takeLarge(std::vector<Numbered>& items, SizeAndNumber key) {
    largestFirst.erase(key);
    largeBytesInHand += key.first;
    auto node = large.extract(key.second);
    items.push_back({key.second, std::move(node.mapped())});
  }

  void workLoop() {
    try {
      std::vector<Numbered> items;
      std::vector<FileOutcome> outcomes;
      std::unique_lock lock(mutex);
      for (;;) {
        workerMayGo.wait(lock, [&] {
          return cancelled || (walkEnded && waiting() == 0) || choose().pick != Pick::kNothing;
        });
        const Choice choice = choose();
        if (cancelled || choice.pick == Pick::kNothing) return;
        const bool walkWaited = waiting() >= kPendingLimit;
        take(choice, items);
        ++busy;
        if (walkWaited) walkMayGo.notify_one();
        lock.unlock();
        for (Numbered& item : items) outcomes.push_back(describeItem(item.item, options.work));
        lock.lock();
        bool headFinished = false;
        bool largeFinished = false;
        for (std::size_t index = 0; index < items.size(); ++index) {
          headFinished |= items[index].number == delivered;
          if (items[index].item.size >= kLargeFileBytes) {
            largeBytesInHand -= items[index].item.size;
            largeFinished = true;
          }
          const std::size_t at = static_cast<std::size_t>(items[index].number - delivered);
          if (finished.size() <= at) finished.resize(at + 1);
          finishedBytes += heldBytes(outcomes[index]);
          finished[at] = std::move(outcomes[index]);
        }
        items.clear();
        outcomes.clear();
        const bool busiest = busy-- == mostBusy;
        // A large file done makes room for the large ones waiting.
        if (largeFinished && !large.empty()) {
          workerMayGo.notify_all();
        } else if (busiest) {
          workerMayGo.notify_one();
        }
        if (headFinished) outcomeReady.notify_one();
      }
    } catch (...) {
      fail(std::current_exception());
    }
  }

  bool over() const { return cancelled || (walkEnded && delivered == found); }
  bool nextReady() const { return !finished.empty() && finished.front().has_value(); }

  // With the lock held and the next outcome ready: moves it and those ready
  // after it to `ready`, out of the window, which then reaches further.
  void takeReady() {
    while (nextReady() && ready.size() < kReadyAtOnce) {
      finishedBytes -= heldBytes(*finished.front());
      ready.push_back(std::move(*finished.front()));
      finished.pop_front();
      ++delivered;
    }
    admit();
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
  shared_->mostBusy = std::min<std::size_t>(options.jobs, readDescriptors(freeDescriptors()));
  Shared& shared = *shared_;
  try {
    // The walk's thread comes first, so that the workers take only the
    // threads that are left.
    shared.threads.push_back(std::make_unique<source::ThreadWithStack>(
        kWalkStackBytes, kWalkStackBytes, [&shared] { shared.walkLoop(); }));
    const std::size_t workerStackBytes = std::max(
        source::stackBytesWithinLimit(kWorkerStackBytes, options.jobs), kLeastWorkerStackBytes);
    unsigned workers = 0;
    for (; workers < options.jobs; ++workers) {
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
