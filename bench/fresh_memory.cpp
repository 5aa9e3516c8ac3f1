// declsift_fresh_memory [MB [TURNS]]: what the first touch of fresh memory
// costs on this machine, the price of each of the programs' page faults. Each
// turn maps MB megabytes (default 32) of anonymous memory, touches it once
// a 4 kB page, and gives it back; the turns alternate between 4 kB pages and
// huge pages (advised as the programs advise them), each right after the
// memory of the turn before was given back and after a pause of three
// seconds. Prints the best and the median of TURNS (default 8) turns of each
// kind, in ms a megabyte.
//
// The pause is there because a virtual machine's kernel may hand memory
// that has stayed free for a while back to its host, and then the next
// touch costs what a fresh page from the host costs.

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "source/huge_pages.h"

namespace {

using declsift::source::kHugePageSize;

struct Kind {
  const char* name;
  bool huge;
  std::chrono::seconds pause;
};

constexpr Kind kKinds[] = {
    {"4 kB pages, right after", false, std::chrono::seconds(0)},
    {"huge pages, right after", true, std::chrono::seconds(0)},
    {"4 kB pages, after a 3 s pause", false, std::chrono::seconds(3)},
    {"huge pages, after a 3 s pause", true, std::chrono::seconds(3)},
};

// Milliseconds a megabyte to touch `bytes` of fresh memory once a page.
double touchFresh(std::size_t bytes, bool huge) {
  // One huge page more, so that the touched range starts on a boundary.
  const std::size_t reserved = bytes + kHugePageSize;
  void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    std::exit(1);
  }
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  auto* start = reinterpret_cast<volatile char*>((begin + kHugePageSize - 1) & ~(kHugePageSize - 1));
  if (huge) declsift::source::adviseHugePages(const_cast<char*>(start), bytes);
  const auto before = std::chrono::steady_clock::now();
  for (std::size_t offset = 0; offset < bytes; offset += 4096) start[offset] = 1;
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - before;
  ::munmap(mapped, reserved);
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
  std::vector<double> perKind[std::size(kKinds)];
  // A first touch, not counted, so that the first turn too follows memory
  // just given back.
  touchFresh(bytes, false);
  for (std::size_t turn = 0; turn < turns; ++turn) {
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
      std::this_thread::sleep_for(kKinds[k].pause);
      perKind[k].push_back(touchFresh(bytes, kKinds[k].huge));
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
