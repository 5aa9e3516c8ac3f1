#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "address_space.h"
#include "batch/json_lines.h"
#include "batch/ordered_run.h"
#include "batch/walk.h"
#include "extract/describe.h"
#include "extract/json_writer.h"
#include "first_error_parts.h"

namespace declsift::batch {
namespace {

namespace fs = std::filesystem;

// A scratch directory, removed with everything in it.
class ScratchTree {
 public:
  ScratchTree() {
    std::string pattern = (fs::temp_directory_path() / "declsift-batch-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~ScratchTree() { fs::remove_all(root_); }
  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  void file(const std::string& relative, const std::string& text = "package p\n") const {
    fs::create_directories(fs::path(path(relative)).parent_path());
    std::ofstream(path(relative)) << text;
  }
  void directory(const std::string& relative) const { fs::create_directories(path(relative)); }
  void link(const std::string& target, const std::string& relative) const {
    fs::create_symlink(target, path(relative));
  }

 private:
  std::string root_;
};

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
  // A named file whatever its name, a missing one for the read to report,
  // a named hidden directory walked, duplicates each time, a trailing "/"
  // not doubled.
  EXPECT_EQ(walkedPaths({prefix + "notes.txt", prefix + "gone.go", prefix + ".hidden",
                         prefix + "d/", prefix + "d/"},
                        {}, prefix),
            (std::vector<std::string>{"notes.txt", "gone.go", ".hidden/h.go", "d/a.go", "d/a.go"}));
}

// A path longer than the system takes cannot be opened, not even by root:
// the directory gets an item of its own and the walk goes on.
TEST(BatchWalk, UnreadableDirectory) {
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
  fs::current_path(start);
  tree.file("z.go");
  std::vector<WalkItem> items = walkAll({tree.root()}, {});
  ASSERT_FALSE(items.empty());
  const WalkItem* failed = nullptr;
  for (const WalkItem& item : items) {
    if (!item.isFile()) failed = &item;
  }
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->errorNumber, ENAMETOOLONG);
  EXPECT_EQ(failed->failure, "open " + failed->path + ": file name too long");
  EXPECT_EQ(items.back().path, tree.path("z.go"));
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

// With a window of one, the worker cannot start on the second file before
// the first is taken; the file goes away in between, after the walk found
// it, and gets a read failure line of its own.
TEST(BatchRun, FileVanishesAfterTheWalk) {
  ScratchTree tree;
  tree.file("d/a.go");
  tree.file("d/b.go");
  std::promise<void> removed;
  int asked = 0;
  PathSource paths = [&](std::string& path) {
    if (++asked == 1) {
      path = tree.path("d");
      return true;
    }
    // The walk asks for the next path once d is walked.
    fs::remove(tree.path("d/b.go"));
    removed.set_value();
    return false;
  };
  RunOptions options;
  options.jobs = 1;
  options.window = 1;
  OrderedRun run(std::move(paths), options);
  removed.get_future().wait();
  FileOutcome outcome;
  ASSERT_TRUE(run.next(outcome));
  EXPECT_EQ(outcome.status, extract::kSuccess);
  ASSERT_TRUE(run.next(outcome));
  EXPECT_EQ(outcome.path, tree.path("d/b.go"));
  EXPECT_EQ(outcome.status, extract::kReadFailure);
  EXPECT_EQ(outcome.errorNumber, ENOENT);
  EXPECT_EQ(outcome.failureText, "open " + tree.path("d/b.go") + ": no such file or directory");
  EXPECT_FALSE(run.next(outcome));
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

TEST(BatchJobs, DefaultIsTheAffinity) {
  cpu_set_t cpus;
  ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
  EXPECT_EQ(defaultJobs(), static_cast<unsigned>(CPU_COUNT(&cpus)));
}

}  // namespace
}  // namespace declsift::batch
