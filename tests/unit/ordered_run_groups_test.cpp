// The batch run hands large files out one at a time: a worker gives back
// the part of its group that it has not started on once it has read enough,
// and the outcomes stay those of describing each file alone, in walk order.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/ordered_run.h"
#include "batch/walk.h"
#include "extract/describe.h"
#include "first_error_parts.h"

namespace declsift::batch {
namespace {

namespace fs = std::filesystem;

// A Go file of about `bytes` bytes: one function per line.
std::string goFile(int number, std::size_t bytes, bool broken) {
  std::string text = "package p\n";
  for (int line = 0; text.size() < bytes; ++line) {
    text += "func F" + std::to_string(number) + "_" + std::to_string(line) + "() { x := 1; _ = x }\n";
  }
  if (broken) text += "func {\n";
  return text;
}

TEST(BatchRunGroups, LargeFilesAmongSmallEqualThePlainWalk) {
  std::string pattern = (fs::temp_directory_path() / "declsift-groups-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  // Runs of large files (the window's and a group's byte counts) between
  // runs of small ones, a broken file among each.
  for (int number = 0; number < 80; ++number) {
    const bool large = number / 16 % 2 == 1;
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.go", number);
    std::ofstream(root / name) << goFile(number, large ? 80'000 : 200, number % 13 == 0);
  }
  std::vector<std::string> walked;
  std::vector<extract::EncodedDescription> plain;
  Walk walk(std::vector<std::string>{root.string()}, {});
  for (WalkItem item; walk.next(item);) {
    walked.push_back(item.path);
    plain.push_back(extract::encodeFile(item.path));
  }
  ASSERT_EQ(walked.size(), 80u);

  for (unsigned jobs : {2u, 3u, 8u}) {
    for (std::size_t window : {std::size_t{0}, std::size_t{4}}) {
      RunOptions options;
      options.jobs = jobs;
      options.window = window;
      OrderedRun run(std::vector<std::string>{root.string()}, options);
      FileOutcome outcome;
      std::size_t index = 0;
      while (run.next(outcome)) {
        ASSERT_LT(index, walked.size());
        const std::string& path = walked[index];
        const extract::EncodedDescription& alone = plain[index++];
        ASSERT_EQ(outcome.path, path);
        EXPECT_EQ(outcome.status, alone.exitStatus) << path;
        EXPECT_EQ(outcome.failureText, alone.failureText) << path;
        EXPECT_EQ(firstErrorParts(outcome.firstError), firstErrorParts(alone.firstError)) << path;
        EXPECT_EQ(outcome.document, alone.document) << path;
      }
      EXPECT_EQ(index, walked.size()) << "jobs " << jobs << ", window " << window;
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace declsift::batch
