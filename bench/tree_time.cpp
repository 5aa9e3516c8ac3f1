// tree_time LIST [RUNS]: the C++ library's time for a whole tree held in
// memory, the floor that declsift-batch -j 1 is measured against. LIST
// holds the files' paths, each ended by a NUL byte (declsift-batch --list
// -0 writes it). Every file is read into memory first; then each of RUNS
// passes (default 5) calls encodeSource on every file in turn on one
// thread, and the shortest pass is printed as one JSON object.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extract/describe.h"
#include "source/read_file.h"

int main(int argc, char** argv) {
  using namespace declsift;
  if (argc < 2) {
    std::fputs("usage: tree_time LIST [RUNS]\n", stderr);
    return 1;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::ifstream list(argv[1], std::ios::binary);
  std::vector<std::string> paths;
  for (std::string path; std::getline(list, path, '\0');) paths.push_back(path);
  std::vector<source::FileContents> files;
  std::size_t bytes = 0;
  for (const std::string& path : paths) {
    files.push_back(source::readWholeFile(path));
    if (!files.back().ok) {
      std::fprintf(stderr, "%s\n", files.back().failure.c_str());
      return 2;
    }
    bytes += files.back().size;
  }
  double best = 1e300;
  std::size_t documentBytes = 0;
  for (int run = 0; run < runs; ++run) {
    documentBytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t index = 0; index < files.size(); ++index) {
      documentBytes += extract::encodeSource(files[index].bytes(), paths[index]).document.size();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count());
  }
  std::printf("{\"files\":%zu,\"bytes\":%zu,\"document_bytes\":%zu,\"encode_source\":%.6f}\n",
              files.size(), bytes, documentBytes, best);
  return 0;
}
