#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "address_space.h"
#include "batch/group_limits.h"
#include "batch/json_lines.h"
#include "batch/ordered_run.h"
#include "batch/walk.h"
#include "extract/describe.h"
#include "extract/json_writer.h"
#include "first_error_parts.h"
#include "scratch_tree.h"
#include "thread_sanitizer.h"

namespace declsift::batch {
namespace {

namespace fs = std::filesystem;

// The whole walk as a list; the library hands out one item at a time, so
// that its memory never grows with the number of files.
std::vector<WalkItem> walkAll(std::vector<std::string> paths, WalkOptions options) {
  Walk walk(std::move(paths), options);
  std::vector<WalkItem> items;
  WalkItem item;
  while (walk.next(item)) items.push_back(std::move(item));
  return items;
}

std::vector<std::string> walkedPaths(const std::vector<std::string>& named, WalkOptions options,
                                     const std::string& strip) {
  std::vector<std::string> paths;
  for (WalkItem& item : walkAll(named, options)) {
    std::string path = item.path.starts_with(strip) ? item.path.substr(strip.size()) : item.path;
    paths.push_back(item.isFile() ? path : "FAILED " + path);
  }
  return paths;
}

// One tree, walked with each combination of the options.
TEST(BatchWalk, OrderAndRules) {
  ScratchTree tree;
  for (const char* name : {"b.go", "a.go", "a.txt", "B.go", "_u.go", ".h.go", "sub/z.go",
                           "sub/testdata/t.go", "sub/vendor/v.go", "x.go/in.go", ".git/g.go",
                           "_build/u.go", "sub2/s.go"}) {
    tree.file(name);
  }
  ASSERT_EQ(::mkfifo(tree.path("y.go").c_str(), 0600), 0);
  tree.link("a.go", "link.go");
  tree.link("missing.go", "dangling.go");
  tree.link("sub2", "linked");
  tree.link("..", "sub2/up");
  const std::string prefix = tree.root() + "/";

  struct Case {
    const char* what;
    WalkOptions options;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"default", {},
       {"B.go", "a.go", "b.go", "link.go", "sub/z.go", "sub2/s.go", "x.go/in.go"}},
      {"all", {.all = true},
       {".git/g.go", ".h.go", "B.go", "_build/u.go", "_u.go", "a.go", "b.go", "link.go",
        "sub/testdata/t.go", "sub/vendor/v.go", "sub/z.go", "sub2/s.go", "x.go/in.go"}},
      // sub2 is reached through "linked" first, and never again: not
      // through its own name, nor through the loop sub2/up.
      {"follow", {.follow = true},
       {"B.go", "a.go", "b.go", "link.go", "linked/s.go", "sub/z.go", "x.go/in.go"}},
      // A name excludes files and directories alike; a pattern with "/"
      // matches the path below the named directory.
      {"exclude", {.exclude = {"b.go", "x.go", "sub2/*"}}, {"B.go", "a.go", "link.go", "sub/z.go"}},
      // "*" in a path stops at "/"; --all skips nothing but what is excluded.
      {"exclude with all", {.all = true, .exclude = {"sub/*.go", "_*"}},
       {".git/g.go", ".h.go", "B.go", "a.go", "b.go", "link.go", "sub/testdata/t.go",
        "sub/vendor/v.go", "sub2/s.go", "x.go/in.go"}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(walkedPaths({tree.root()}, test.options, prefix), test.expected) << test.what;
  }
}

TEST(BatchWalk, NamedPaths) {
  ScratchTree tree;
  tree.file("d/a.go");
  tree.file("notes.txt");
  tree.file(".hidden/h.go");
  const std::string prefix = tree.root() + "/";
  // A named file whatever its name, a missing one failed as its read would
  // fail it, a named hidden directory walked, duplicates each time, a
  // trailing "/" not doubled.
  EXPECT_EQ(walkedPaths({prefix + "notes.txt", prefix + "gone.go", prefix + ".hidden",
                         prefix + "d/", prefix + "d/"},
                        {}, prefix),
            (std::vector<std::string>{"notes.txt", "FAILED gone.go", ".hidden/h.go", "d/a.go",
                                      "d/a.go"}));
  const std::vector<WalkItem> missing = walkAll({prefix + "gone.go"}, {});
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].failure, extract::encodeFile(prefix + "gone.go").failureText);
  EXPECT_EQ(missing[0].errorNumber, ENOENT);
  EXPECT_EQ(missing[0].status, extract::kReadFailure);
}

// A tree deeper than PATH_MAX: each directory is opened relative to the one
// above it, so the walk goes down to the bottom, and a file there is read
// in pieces of a path that open() would refuse whole.
TEST(BatchWalk, DeeperThanPathMax) {
  ScratchTree tree;
  const std::string name(250, 'd');
  const fs::path start = fs::current_path();
  // Made one level at a time from the inside, as no path to the deepest
  // levels can be opened.
  fs::current_path(tree.root());
  for (int level = 0; level < 17; ++level) {
    ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
    fs::current_path(name);
  }
  std::ofstream("bottom.go") << "package p\n\nfunc Bottom() {}\n";
  fs::current_path(start);
  tree.file("z.go");
  std::string bottom = tree.root();
  for (int level = 0; level < 17; ++level) bottom += "/" + name;
  bottom += "/bottom.go";
  ASSERT_GT(bottom.size(), std::size_t{PATH_MAX});
  EXPECT_EQ(walkedPaths({tree.root()}, {}, ""), (std::vector<std::string>{bottom, tree.path("z.go")}));

  RunOptions options;
  options.jobs = 2;
  OrderedRun run({tree.root()}, options);
  FileOutcome outcome;
  ASSERT_TRUE(run.next(outcome));
  EXPECT_EQ(outcome.path, bottom);
  EXPECT_EQ(outcome.status, extract::kSuccess) << outcome.failureText;
  EXPECT_EQ(outcome.document,
            R"([{"name":"Bottom","type":"func","full_name":"Bottom","start_line":3,"end_line":3}])");
}

// Without `follow`, a directory that is swapped for a link to another one
// after the walk read its parent is not walked through the link.
TEST(BatchWalk, DirectorySwappedForLink) {
  for (const char* target : {"../foreign", ".."}) {
    ScratchTree tree;
    tree.file("root/a/f.go");
    tree.file("root/b/g.go");
    tree.file("foreign/x.go");
    Walk walk({tree.path("root")}, {});
    WalkItem item;
    ASSERT_TRUE(walk.next(item));
    EXPECT_EQ(item.path, tree.path("root/a/f.go"));
    fs::rename(tree.path("root/b"), tree.path("b.old"));
    tree.link(target, "root/b");
    EXPECT_FALSE(walk.next(item)) << target << ": " << item.path;
  }
}

// With descriptors for two directories only, the walk lets go of those
// between the named one and the deepest, and finds them again on the way up:
// through "..", where that leads to the directory first entered (b, moved
// but the same), else by name from the named directory; there "a" is now
// another directory, so the rest of a is not walked, and says so.
TEST(BatchWalk, DirectoryMovedDuringTheWalk) {
  ScratchTree tree;
  tree.file("root/a/b/c/f.go");
  tree.file("root/a/z.go");
  tree.file("root/zz.go");
  const auto open = std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit few = saved;
  few.rlim_cur = static_cast<rlim_t>(open) + 8;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  Walk walk({tree.path("root")}, {});
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  WalkItem item;
  ASSERT_TRUE(walk.next(item));
  EXPECT_EQ(item.path, tree.path("root/a/b/c/f.go"));
  fs::rename(tree.path("root/a/b"), tree.path("root/b2"));
  fs::rename(tree.path("root/a"), tree.path("a.old"));
  tree.directory("root/a");
  ASSERT_TRUE(walk.next(item));
  EXPECT_EQ(item.path, tree.path("root/a"));
  EXPECT_EQ(item.failure, "open " + tree.path("root/a") + ": no such file or directory");
  ASSERT_TRUE(walk.next(item));
  EXPECT_EQ(item.path, tree.path("root/zz.go"));
  EXPECT_FALSE(walk.next(item));
}

// A named path with a NUL byte would name another file at the system call:
// it fails as the system would fail it, and the walk goes on.
TEST(BatchWalk, NamedPathWithNul) {
  ScratchTree tree;
  tree.file("a.go");
  const std::string named = tree.path("a.go") + std::string("\0junk", 5);
  const std::vector<WalkItem> items = walkAll({named, tree.path("a.go")}, {});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].path, named);
  EXPECT_EQ(items[0].failure, "open " + named + ": invalid argument");
  EXPECT_EQ(items[0].errorNumber, EINVAL);
  EXPECT_EQ(items[0].status, extract::kReadFailure);
  EXPECT_TRUE(items[1].isFile());

  RunOptions options;
  options.jobs = 1;
  OrderedRun run({named}, options);
  FileOutcome outcome;
  ASSERT_TRUE(run.next(outcome));
  EXPECT_EQ(outcome.status, extract::kReadFailure);
  EXPECT_EQ(outcome.failureText, "open " + named + ": invalid argument");
}

}  // namespace
}  // namespace declsift::batch

// While `directoriesOutOfMemory` is set, directories named "nomem" cannot be
// opened for lack of memory: the kernel's ENOMEM, injected here, in front of
// the C library's openat() and open().
namespace {
std::atomic<bool> directoriesOutOfMemory = false;
bool refusedForMemory(const char* path, int flags) {
  const std::string_view name = path;
  return directoriesOutOfMemory && (flags & O_DIRECTORY) != 0 &&
         (name == "nomem" || name.ends_with("/nomem"));
}
mode_t modeArgument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}
}  // namespace

extern "C" int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  if (refusedForMemory(path, flags)) {
    errno = ENOMEM;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_openat, directory, path, flags, mode));
}

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeArgument(flags, arguments);
  va_end(arguments);
  return openat(AT_FDCWD, path, flags, mode);
}

namespace declsift::batch {
namespace {

// Memory that runs out for a directory is not a fault of the directory: its
// item has status 5, so a run over it does not end as if only a file had
// been unreadable; the walk goes on with the rest.
TEST(BatchWalk, DirectoryOutOfMemory) {
  ScratchTree tree;
  tree.file("nomem/a.go");
  tree.file("z.go");
  directoriesOutOfMemory = true;
  const std::vector<WalkItem> items = walkAll({tree.root()}, {});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].path, tree.path("nomem"));
  EXPECT_EQ(items[0].failure, "open " + tree.path("nomem") + ": cannot allocate memory");
  EXPECT_EQ(items[0].errorNumber, ENOMEM);
  EXPECT_EQ(items[0].status, extract::kOutOfMemory);
  EXPECT_EQ(items[1].path, tree.path("z.go"));

  RunOptions options;
  options.jobs = 2;
  OrderedRun run({tree.root()}, options);
  FileOutcome outcome;
  const bool taken = run.next(outcome);
  directoriesOutOfMemory = false;
  ASSERT_TRUE(taken);
  EXPECT_EQ(outcome.status, extract::kOutOfMemory);
  EXPECT_EQ(outcome.failureText, items[0].failure);
}

// A process that may open only a few files: the walk keeps few directories
// open and finds them again on the way up (through "..", or from above for
// one reached through a link), and the workers read within what is left.
TEST(BatchWalk, DeepTreeWithFewDescriptors) {
  ScratchTree tree;
  std::string level = "deep";
  std::vector<std::string> expected;
  for (int depth = 0; depth < 60; ++depth) {
    level += "/d";
    tree.file(level + "/a.go");
    tree.file(level + "/z.go");
  }
  tree.file("linked/d/d/d/d/d/d/l.go");
  tree.link(tree.path("linked"), "deep/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/link");
  for (const WalkOptions& options : {WalkOptions{}, WalkOptions{.follow = true}}) {
    const std::vector<std::string> plain = walkedPaths({tree.path("deep")}, options, "");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    few.rlim_cur = 24;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const std::vector<std::string> walked = walkedPaths({tree.path("deep")}, options, "");
    RunOptions runOptions;
    runOptions.walk = options;
    runOptions.jobs = 64;
    std::vector<FileOutcome> outcomes;
    {
      OrderedRun run({tree.path("deep")}, runOptions);
      FileOutcome outcome;
      while (run.next(outcome)) outcomes.push_back(std::move(outcome));
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(walked, plain);
    EXPECT_EQ(plain.size(), options.follow ? 121u : 120u);
    ASSERT_EQ(outcomes.size(), plain.size());
    for (std::size_t index = 0; index < outcomes.size(); ++index) {
      EXPECT_EQ(outcomes[index].path, plain[index]);
      EXPECT_EQ(outcomes[index].status, extract::kSuccess) << outcomes[index].failureText;
    }
  }
}

// A chain of links, each to a directory beside the one that holds it, so
// that ".." never leads back: on the way up each directory is found again
// by name from above, within the descriptors allowed, and its entries after
// the link are taken in their order.
TEST(BatchWalk, ChainOfLinksDeeperThanTheDescriptorsHeld) {
  constexpr int kLength = 150;
  ScratchTree tree;
  std::vector<std::string> expected;
  std::vector<std::string> after;
  std::string level = "d0/";
  for (int index = 0; index < kLength; ++index) {
    const std::string name = "d" + std::to_string(index);
    tree.file(name + "/f.go");
    tree.file(name + "/z.go");
    if (index + 1 < kLength) tree.link("../d" + std::to_string(index + 1), name + "/next");
    expected.push_back(level + "f.go");
    after.push_back(level + "z.go");
    level += "next/";
  }
  expected.insert(expected.end(), after.rbegin(), after.rend());
  const auto open = std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  // Room for 2 and 5 directories (a quarter of what is free) and for 64.
  for (const rlim_t free : {8, 20, 1000}) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    few.rlim_cur = std::min(static_cast<rlim_t>(open) + free, saved.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const std::vector<std::string> walked =
        walkedPaths({tree.path("d0")}, WalkOptions{.follow = true}, tree.root() + "/");
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(walked, expected) << free << " descriptors free";
    EXPECT_EQ(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()), open)
        << "descriptors left open";
  }
}

// The parallel, ordered run gives what describing the walk's files one by
// one gives, whatever the number of jobs and the window.
TEST(BatchRun, EqualsThePlainWalk) {
  ScratchTree tree;
  for (int index = 0; index < 300; ++index) {
    const std::string name = "p" + std::to_string(index % 7) + "/f" + std::to_string(index) + ".go";
    const std::string text = index % 11 == 0
                                 ? "package p\nvar = 1\n"
                                 : "package p\n// F" + std::to_string(index) + " is.\nfunc F" +
                                       std::to_string(index) + "() {}\n";
    tree.file(name, text);
  }
  std::vector<std::string> named = {tree.root(), tree.path("missing.go")};
  std::vector<WalkItem> walked = walkAll(named, {});

  struct Case {
    unsigned jobs;
    std::size_t window;
    Work work;
  };
  for (const Case& test : {Case{1, 1, Work::kDocument}, Case{4, 3, Work::kDocument},
                           Case{8, 0, Work::kDocument}, Case{3, 5, Work::kRecords}}) {
    RunOptions options;
    options.jobs = test.jobs;
    options.window = test.window;
    options.work = test.work;
    OrderedRun run(named, options);
    FileOutcome outcome;
    std::size_t index = 0;
    while (run.next(outcome)) {
      ASSERT_LT(index, walked.size());
      const std::string& path = walked[index++].path;
      EXPECT_EQ(outcome.path, path);
      extract::EncodedDescription plain = extract::encodeFile(path);
      EXPECT_EQ(outcome.status, plain.exitStatus) << path;
      EXPECT_EQ(outcome.failureText, plain.failureText) << path;
      EXPECT_EQ(firstErrorParts(outcome.firstError), firstErrorParts(plain.firstError)) << path;
      if (test.work == Work::kDocument) {
        EXPECT_EQ(outcome.document, plain.document) << path;
      } else if (plain.exitStatus == extract::kSuccess) {
        EXPECT_EQ(extract::encodeDecls(outcome.records), plain.document) << path;
      }
    }
    EXPECT_EQ(index, walked.size()) << "jobs " << test.jobs;
    EXPECT_EQ(run.found(), walked.size());
    EXPECT_TRUE(run.walkEnded());
  }
}

// A run over the directory `named` with one worker and a window of one,
// handed back once `change` has run: the walk runs it when it asks for the
// next path, so after it has found every file of `named`, and the window
// keeps the worker from the second file until the first is taken.
std::unique_ptr<OrderedRun> runChangedAfterTheWalk(const std::string& named,
                                                   const std::function<void()>& change) {
  auto changed = std::make_shared<std::promise<void>>();
  PathSource paths = [named, change, changed, asked = 0](std::string& path) mutable {
    if (++asked == 1) {
      path = named;
      return true;
    }
    change();
    changed->set_value();
    return false;
  };
  RunOptions options;
  options.jobs = 1;
  options.window = 1;
  auto run = std::make_unique<OrderedRun>(std::move(paths), options);
  changed->get_future().wait();
  return run;
}

// The file goes away after the walk found it, and gets a read failure line
// of its own.
TEST(BatchRun, FileVanishesAfterTheWalk) {
  ScratchTree tree;
  tree.file("d/a.go");
  tree.file("d/b.go");
  const std::unique_ptr<OrderedRun> run =
      runChangedAfterTheWalk(tree.path("d"), [&] { fs::remove(tree.path("d/b.go")); });
  FileOutcome outcome;
  ASSERT_TRUE(run->next(outcome));
  EXPECT_EQ(outcome.status, extract::kSuccess);
  ASSERT_TRUE(run->next(outcome));
  EXPECT_EQ(outcome.path, tree.path("d/b.go"));
  EXPECT_EQ(outcome.status, extract::kReadFailure);
  EXPECT_EQ(outcome.errorNumber, ENOENT);
  EXPECT_EQ(outcome.failureText, "open " + tree.path("d/b.go") + ": no such file or directory");
  EXPECT_FALSE(run->next(outcome));
}

// A walked file swapped for something else after the walk found it is
// opened without blocking and read only if it is still a regular file: a
// FIFO does not hold the run, a device is not read.
TEST(BatchRun, WalkedFileSwapped) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> swap;
    const char* failure;
  };
  const Case cases[] = {
      {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "open PATH: invalid argument"},
      {"link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
       "open PATH: invalid argument"},
      {"directory", [](const std::string& path) { fs::create_directory(path); },
       "read PATH: is a directory"},
  };
  for (const Case& test : cases) {
    ScratchTree tree;
    tree.file("d/a.go");
    tree.file("d/b.go");
    const std::string swapped = tree.path("d/b.go");
    const std::unique_ptr<OrderedRun> run = runChangedAfterTheWalk(tree.path("d"), [&] {
      fs::remove(swapped);
      test.swap(swapped);
    });
    FileOutcome outcome;
    ASSERT_TRUE(run->next(outcome));
    EXPECT_EQ(outcome.status, extract::kSuccess);
    auto second = std::async(std::launch::async, [&] {
      FileOutcome taken;
      run->next(taken);
      return taken;
    });
    if (second.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Let a worker stuck in open() go, so that the test can end.
      ::close(::open(swapped.c_str(), O_WRONLY | O_NONBLOCK));
      ADD_FAILURE() << test.what << ": the run hangs";
    }
    outcome = second.get();
    std::string failure = test.failure;
    failure.replace(failure.find("PATH"), 4, swapped);
    EXPECT_EQ(outcome.path, swapped) << test.what;
    EXPECT_EQ(outcome.status, extract::kReadFailure) << test.what;
    EXPECT_EQ(outcome.failureText, failure) << test.what;
  }
}

// Without `follow`, a walked file is read from the directory as the walk
// read it: a directory on its path that is moved away after the walk found
// the file, or swapped for a link to another one, changes nothing.
TEST(BatchRun, DirectorySwappedAfterTheWalkFoundItsFiles) {
  for (const char* target : {"", "../foreign"}) {
    ScratchTree tree;
    tree.file("root/d/a.go", "package inside\nfunc A() {}\n");
    tree.file("root/d/b.go", "package inside\nfunc B() {}\n");
    tree.file("foreign/a.go", "package foreign\nfunc Foreign() {}\n");
    tree.file("foreign/b.go", "package foreign\nfunc Foreign() {}\n");
    const std::unique_ptr<OrderedRun> run = runChangedAfterTheWalk(tree.path("root"), [&] {
      fs::rename(tree.path("root/d"), tree.path("d.old"));
      if (*target != '\0') tree.link(target, "root/d");
    });
    for (const char* name : {"a", "b"}) {
      FileOutcome outcome;
      ASSERT_TRUE(run->next(outcome)) << target;
      EXPECT_EQ(outcome.path, tree.path("root/d/") + name + ".go") << target;
      EXPECT_EQ(outcome.status, extract::kSuccess) << target << ": " << outcome.failureText;
      const std::string func = *name == 'a' ? "A" : "B";
      EXPECT_EQ(outcome.document, R"([{"name":")" + func + R"(","type":"func","full_name":")" +
                                      func + R"(","start_line":2,"end_line":2}])")
          << target;
    }
    FileOutcome end;
    EXPECT_FALSE(run->next(end));
  }
}

// The directories held for found files stay within the descriptors left:
// with the worker held at the window, a walk over many directories of one
// file each waits for the worker rather than failing files with "too many
// open files"; none is left open.
TEST(BatchRun, HoldsNoMoreDirectoriesThanTheDescriptorsLeave) {
  ScratchTree tree;
  std::vector<std::string> expected;
  for (int index = 0; index < 300; ++index) {
    const std::string name = "root/d" + std::to_string(1000 + index) + "/a.go";
    tree.file(name);
    expected.push_back(tree.path(name));
  }
  const auto openBefore =
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit few = saved;
  few.rlim_cur = static_cast<rlim_t>(openBefore) + 16;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<FileOutcome> outcomes;
  {
    RunOptions options;
    options.jobs = 2;
    options.window = 1;
    OrderedRun run({tree.path("root")}, options);
    // Time for the walk to run ahead of the worker as far as it may.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(run.found(), expected.size());
    FileOutcome outcome;
    while (run.next(outcome)) outcomes.push_back(std::move(outcome));
  }
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()),
            openBefore);
  ASSERT_EQ(outcomes.size(), expected.size());
  for (std::size_t index = 0; index < outcomes.size(); ++index) {
    EXPECT_EQ(outcomes[index].path, expected[index]);
    EXPECT_EQ(outcomes[index].status, extract::kSuccess) << outcomes[index].failureText;
  }
}

TEST(BatchRun, StopsWhenDestroyedMidway) {
  ScratchTree tree;
  for (int index = 0; index < 200; ++index) tree.file("f" + std::to_string(index) + ".go");
  for (unsigned jobs : {1u, 4u}) {
    RunOptions options;
    options.jobs = jobs;
    OrderedRun run({tree.root(), tree.root(), tree.root()}, options);
    FileOutcome outcome;
    ASSERT_TRUE(run.next(outcome));
    // Leaving the scope cancels the run and joins its threads.
  }
  RunOptions options;
  options.jobs = 2;
  OrderedRun run({tree.root()}, options);
  run.cancel();
  FileOutcome outcome;
  EXPECT_FALSE(run.next(outcome));
}

// A named FIFO waits for its writer, who may never come: ending the run gives
// the wait up, whatever the work, rather than waiting with it.
TEST(BatchRun, StopsWhileAWorkerWaitsForAFifosWriter) {
  ScratchTree tree;
  tree.file("a.go");
  const std::string fifo = tree.path("f.go");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (Work work : {Work::kDocument, Work::kRecords, Work::kRichDocument}) {
    SCOPED_TRACE(static_cast<int>(work));
    RunOptions options;
    options.jobs = 2;
    options.work = work;
    auto run = std::make_unique<OrderedRun>(std::vector<std::string>{tree.path("a.go"), fifo},
                                            options);
    FileOutcome outcome;
    ASSERT_TRUE(run->next(outcome));
    EXPECT_EQ(outcome.path, tree.path("a.go"));
    EXPECT_EQ(run->next(outcome, 3 * source::kStopCheckInterval), OrderedRun::Step::kTimedOut);
    auto ending = std::async(std::launch::async, [&] { run.reset(); });
    if (ending.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "the run waited for the FIFO's writer";
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    }
    ending.get();
  }
}

// A child after fork() has none of the run's threads: using the run fails
// at once, and destroying it joins nothing; the parent's run goes on.
TEST(BatchRun, InheritedAcrossForkFailsInTheChild) {
  if (kThreadSanitizer) GTEST_SKIP() << "ThreadSanitizer starts no thread after a threaded fork";
  ScratchTree tree;
  for (int index = 0; index < 300; ++index) tree.file("f" + std::to_string(index) + ".go");
  RunOptions options;
  options.jobs = 2;
  auto run = std::make_unique<OrderedRun>(std::vector<std::string>{tree.root()}, options);
  FileOutcome outcome;
  ASSERT_TRUE(run->next(outcome));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = run->inherited() ? 0 : 1;
    try {
      run->next(outcome);
      status = 2;
    } catch (const std::runtime_error&) {
    }
    run->cancel();
    run.reset();
    ::_exit(status);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(run->inherited());
  int described = 1;
  while (run->next(outcome)) ++described;
  EXPECT_EQ(described, 300);
}

TEST(BatchRun, PathSourceFailureReachesTheCaller) {
  RunOptions options;
  options.jobs = 2;
  OrderedRun run(PathSource([](std::string&) -> bool { throw std::runtime_error("list broken"); }),
                 options);
  FileOutcome outcome;
  EXPECT_THROW(run.next(outcome), std::runtime_error);
}

TEST(BatchLines, Base64) {
  using namespace std::literals;
  const std::pair<std::string_view, std::string_view> cases[] = {
      {""sv, ""sv},         {"f"sv, "Zg=="sv},    {"fo"sv, "Zm8="sv},          {"foo"sv, "Zm9v"sv},
      {"foob"sv, "Zm9vYg=="sv}, {"\xff\xfe\x00"sv, "//4A"sv}, {"\x00\x00"sv, "AAA="sv},
  };
  for (const auto& [bytes, expected] : cases) {
    std::string out;
    appendBase64(out, bytes);
    EXPECT_EQ(out, expected);
  }
}

// A success carries its document, a failure its text.
FileOutcome outcomeOf(std::string path, int status, std::string text) {
  FileOutcome outcome;
  outcome.path = std::move(path);
  outcome.status = status;
  (status == 0 ? outcome.document : outcome.failureText) = std::move(text);
  return outcome;
}

TEST(BatchLines, Lines) {
  struct Case {
    FileOutcome outcome;
    std::string expected;
  };
  const Case cases[] = {
      {outcomeOf("a.go", 0, "[]"), "{\"path\":\"a.go\",\"status\":0,\"records\":[]}\n"},
      {outcomeOf("d\"\\x.go", 3, "d\"\\x.go:1:1: expected 'package', found x"),
       "{\"path\":\"d\\\"\\\\x.go\",\"status\":3,\"error\":\"d\\\"\\\\x.go:1:1: expected "
       "'package', found x\"}\n"},
      {outcomeOf("\xc3\xa9.go", 0, "[]"),
       "{\"path\":\"\xc3\xa9.go\",\"status\":0,\"records\":[]}\n"},
      {outcomeOf("b\xff.go", 2, "open b\xff.go: no such file or directory"),
       "{\"path\":\"b\\ufffd.go\",\"path_bytes\":\"Yv8uZ28=\",\"status\":2,"
       "\"error\":\"open b\\ufffd.go: no such file or directory\"}\n"},
      {outcomeOf("m.go", 5, "describe m.go: cannot allocate memory"),
       "{\"path\":\"m.go\",\"status\":5,\"error\":\"describe m.go: cannot allocate memory\"}\n"},
  };
  for (const Case& test : cases) {
    std::string out;
    appendOutcomeLine(out, test.outcome);
    EXPECT_EQ(out, test.expected);
  }
}

// Runs in the child: appends a line whose document the limit leaves no room
// to copy, after a line already there, and reports on stderr whether it
// threw and what the output holds.
[[noreturn]] void appendLineUnderLimit() {
  const FileOutcome large = outcomeOf("large.go", 0, std::string(std::size_t{64} << 20, 'x'));
  std::string out = "{\"path\":\"a.go\",\"status\":0,\"records\":[]}\n";
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = addressSpaceInUse() + (std::size_t{16} << 20);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
  bool threw = false;
  try {
    appendOutcomeLine(out, large);
  } catch (const std::bad_alloc&) {
    threw = true;
  }
  std::fprintf(stderr, "%s|%s", threw ? "threw" : "appended", out.c_str());
  ::_exit(0);
}

TEST(BatchLinesDeathTest, ALineForWhichMemoryRunsOutLeavesTheOutputAsItWas) {
#ifdef DECLSIFT_NO_MEMORY_LIMITS
  GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
  EXPECT_EXIT(appendLineUnderLimit(), testing::ExitedWithCode(0),
              "^threw\\|\\{\"path\":\"a\\.go\",\"status\":0,\"records\":\\[\\]\\}\n$");
}

TEST(BatchJobs, DefaultIsTheAffinityWithinTheGroupLimits) {
  cpu_set_t cpus;
  ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
  std::size_t expected = static_cast<unsigned>(CPU_COUNT(&cpus));
  const GroupLimits limits = groupLimits();
  if (limits.cpus > 0) expected = std::min<std::size_t>(expected, limits.cpus);
  const std::size_t jobsWithinMemory = limits.memoryBytes / (std::size_t{8} << 20);
  expected = std::min(expected, std::max<std::size_t>(jobsWithinMemory, 1));
  EXPECT_EQ(defaultJobs(), expected);
}

}  // namespace
}  // namespace declsift::batch
