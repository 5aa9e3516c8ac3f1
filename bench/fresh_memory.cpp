// declsift_fresh_memory [MB [TURNS]]: what the first touch of fresh memory
// costs on this machine, the price of each of the programs' page faults. Each
// turn takes a buffer of MB megabytes (default 32) as a file is read into
// one, touches it once a 4 kB page, and gives it back; the turns alternate
// between a buffer from the heap, in 4 kB pages, and one from the system,
// in huge pages, each right after the memory of the turn before was given
// back and after a pause of three seconds. Prints the best and the median
// of TURNS (default 8) turns of each kind, in ms a megabyte.
//
// The pause is there because a virtual machine's kernel may hand memory
// that has stayed free for a while back to its host, and then the next
// touch costs what a fresh page from the host costs.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "source/file_buffer.h"

namespace {

using declsift::source::FileBuffer;

struct Kind {
  const char* name;
  FileBuffer::Source source;
  std::chrono::seconds pause;
};

constexpr Kind kKinds[] = {
    {"4 kB pages, right after", FileBuffer::Source::Heap, std::chrono::seconds(0)},
    {"huge pages, right after", FileBuffer::Source::System, std::chrono::seconds(0)},
    {"4 kB pages, after a 3 s pause", FileBuffer::Source::Heap, std::chrono::seconds(3)},
    {"huge pages, after a 3 s pause", FileBuffer::Source::System, std::chrono::seconds(3)},
};

// Milliseconds a megabyte to touch a fresh buffer of `bytes` once a page.
double touchFresh(std::size_t bytes, FileBuffer::Source source) {
  FileBuffer buffer = FileBuffer::allocate(bytes, source);
  if (!buffer) {
    std::fputs("declsift_fresh_memory: cannot allocate memory\n", stderr);
    std::exit(1);
  }
  volatile char* start = buffer.data();
  const auto before = std::chrono::steady_clock::now();
  for (std::size_t offset = 0; offset < bytes; offset += 4096) start[offset] = 1;
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - before;
  return took.count() / static_cast<double>(bytes >> 20);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 32;
  const std::size_t turns = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 8;
  if (megabytes == 0 || turns == 0) {
    std::fputs("usage: declsift_fresh_memory [MB [TURNS]]\n", stderr);
    return 1;
  }
  const std::size_t bytes = megabytes << 20;
  // A fixed threshold keeps every heap buffer this large a mapping of its
  // own, given back when freed: glibc would otherwise raise it to the size
  // of the first one freed and keep the next in its heap, touched already.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  std::vector<double> perKind[std::size(kKinds)];
  // A first touch, not counted, so that the first turn too follows memory
  // just given back.
  touchFresh(bytes, FileBuffer::Source::Heap);
  for (std::size_t turn = 0; turn < turns; ++turn) {
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
      std::this_thread::sleep_for(kKinds[k].pause);
      perKind[k].push_back(touchFresh(bytes, kKinds[k].source));
    }
  }
  std::printf("%zu MB, %zu turns: best / median ms a megabyte\n", megabytes, turns);
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    std::vector<double>& times = perKind[k];
    std::sort(times.begin(), times.end());
    std::printf("%-30s %.3f / %.3f\n", kKinds[k].name, times.front(), times[times.size() / 2]);
  }
  return 0;
}
