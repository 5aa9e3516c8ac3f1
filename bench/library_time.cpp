// library_time FILE [RUNS]: the C++ library's time for one file held in
// memory, as the Python binding's benchmark compares itself with it: the
// shortest wall time of RUNS calls (default 5) of encodeSource and of
// describeSource, printed as one JSON object of seconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extract/describe.h"
#include "source/read_file.h"

namespace {

template <typename Call>
double shortestSeconds(int runs, Call call) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    call();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace declsift;
  if (argc < 2) {
    std::fputs("usage: library_time FILE [RUNS]\n", stderr);
    return 1;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const source::FileContents file = source::readWholeFile(argv[1]);
  if (!file.ok) {
    std::fprintf(stderr, "%s\n", file.failure.c_str());
    return 2;
  }
  bool failed = false;
  const double encode = shortestSeconds(runs, [&] {
    failed |= extract::encodeSource(file.bytes(), argv[1]).failed;
  });
  const double describe = shortestSeconds(runs, [&] {
    failed |= extract::describeSource(file.bytes(), argv[1]).failed;
  });
  if (failed) {
    std::fputs("the file does not parse\n", stderr);
    return 3;
  }
  std::printf("{\"encode_source\":%.6f,\"describe_source\":%.6f}\n", encode, describe);
  return 0;
}
