// The library's entry points on several threads at once: each call keeps
// nothing between calls and shares nothing with the others, so every thread
// gets what one thread alone gets. Under ThreadSanitizer this also checks
// that the calls share no mutable state, the large stacks included.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "extract/describe.h"
#include "extract/json_writer.h"

namespace declsift::extract {
namespace {

namespace fs = std::filesystem;

struct Input {
  const char* name;
  std::string source;
  int status;
};

std::string manyDeclarations() {
  std::string source = "// Package big has many functions.\npackage big\n";
  for (int index = 0; index < 600; ++index) {
    source += "\n// F" + std::to_string(index) + " works.\nfunc F" + std::to_string(index) +
              "(x int) int { return x }\n";
  }
  return source;
}

// Small files parse on the calling thread's own stack; the large one (tens
// of kilobytes) on the large stack that the calling thread switches to.
std::vector<Input> inputs() {
  return {
      {"small.go", "package p\n\n// T is a type.\ntype T struct{ A, B int }\n", kSuccess},
      {"large.go", manyDeclarations(), kSuccess},
      {"nested.go",
       "package p\nvar x = " + std::string(500, '(') + "1" + std::string(500, ')') + "\n",
       kSuccess},
      {"broken.go", "package p\nfunc (\nvar = \ntype }\n", kParseFailure},
  };
}

// Everything that a call gives, as one text to compare.
std::string outcomeText(int status, const std::string& failure, const std::string& output) {
  return std::to_string(status) + "|" + failure + "|" + output;
}

// The four entry points on one input; `file` holds the same bytes.
std::vector<std::string> describeAllWays(const Input& input, const std::string& file) {
  const Description described = describeSource(input.source, input.name);
  const EncodedDescription encoded = encodeSource(input.source, input.name);
  const Description describedFile = describeFile(file);
  const EncodedDescription encodedFile = encodeFile(file);
  return {
      outcomeText(described.exitStatus, described.failureText, encodeDecls(described.records)),
      outcomeText(encoded.exitStatus, encoded.failureText, encoded.document),
      outcomeText(describedFile.exitStatus, describedFile.failureText,
                  encodeDecls(describedFile.records)),
      outcomeText(encodedFile.exitStatus, encodedFile.failureText, encodedFile.document),
  };
}

TEST(DescribeThreads, EveryEntryPointGivesOnEachThreadWhatOneThreadGives) {
  const fs::path directory =
      fs::temp_directory_path() / ("declsift-threads-" + std::to_string(::getpid()));
  fs::create_directories(directory);
  const std::vector<Input> table = inputs();
  std::vector<std::string> files;
  std::vector<std::vector<std::string>> expected;
  for (const Input& input : table) {
    files.push_back((directory / input.name).string());
    std::ofstream(files.back(), std::ios::binary) << input.source;
    expected.push_back(describeAllWays(input, files.back()));
    for (const std::string& outcome : expected.back()) {
      EXPECT_TRUE(outcome.starts_with(std::to_string(input.status) + "|")) << outcome;
    }
  }
  files.push_back((directory / "missing.go").string());

  constexpr int kThreads = 4;
  constexpr int kRounds = 5;
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread starts at another input, so different inputs overlap.
        for (std::size_t step = 0; step < table.size(); ++step) {
          const std::size_t index = (step + static_cast<std::size_t>(thread)) % table.size();
          if (describeAllWays(table[index], files[index]) != expected[index]) {
            mismatches[thread].push_back(table[index].name);
          }
        }
        const EncodedDescription missing = encodeFile(files.back());
        if (missing.exitStatus != kReadFailure) mismatches[thread].push_back("missing.go");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  fs::remove_all(directory);

  for (int thread = 0; thread < kThreads; ++thread) {
    EXPECT_TRUE(mismatches[thread].empty()) << "thread " << thread << " differs on "
                                            << ::testing::PrintToString(mismatches[thread]);
  }
}

}  // namespace
}  // namespace declsift::extract
