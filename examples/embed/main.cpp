// embed: describes Go sources held in memory, the way a service that keeps
// declsift in-process would. Each source is described thousands of times on
// a few threads; every run must give the same result as the first, since
// describeSource keeps nothing between calls. Prints one summary line per
// source and then the document of the first, as the tool would print it.

#include <declsift/declsift.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Sample {
  const char* path;
  std::string_view source;
};

constexpr Sample kSamples[] = {
    {"geo.go", R"go(// Package geo has "shapes" & <lines>.
package geo

// Box is a place.
type Box struct {
	Size, Count int "unit"
	*Base
}

// Grow makes b larger.
// It returns nothing.
func (b *Box) Grow() {}
)go"},
    {"store.go", R"go(package store

import "sync"

// Store keeps values by key.
type Store[K comparable, V any] struct {
	mu   sync.Mutex
	data map[K]V
}

// Getter reads.
type Getter interface {
	Get(key string) (string, bool)
	~int | ~string
}

const (
	Small = iota
	Large
)

var defaultStore, spare = New(), New()

func New() *Store[string, int] { return nil }
)go"},
    // An empty file is no Go source: the failure comes back as text.
    {"empty.go", ""},
};

constexpr int kThreads = 4;
constexpr int kRunsPerThread = 1000;

// What a caller would keep of one description: the tool's output line.
std::string outcome(const declsift::extract::Description& description) {
  if (description.failed) return "ERR: " + description.failureText;
  return declsift::extract::encodeDecls(description.records);
}

}  // namespace

int main() {
  bool allAgree = true;
  std::string firstDocument;
  for (const Sample& sample : kSamples) {
    const declsift::extract::Description first = declsift::extract::describeSource(sample.source, sample.path);
    const std::string expected = outcome(first);
    if (firstDocument.empty()) firstDocument = expected;

    std::atomic<int> agreeing = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int run = 0; run < kRunsPerThread; ++run) {
          if (outcome(declsift::extract::describeSource(sample.source, sample.path)) == expected) ++agreeing;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    if (agreeing != kThreads * kRunsPerThread) allAgree = false;

    const std::string summary = first.failed
                                    ? "status " + std::to_string(first.exitStatus) + ", " + expected
                                    : std::to_string(first.records.size()) + " records";
    std::printf("%s: %s (%d of %d runs agree)\n", sample.path, summary.c_str(), agreeing.load(),
                kThreads * kRunsPerThread);
  }
  std::printf("%s\n", firstDocument.c_str());
  return allAgree ? 0 : 1;
}
