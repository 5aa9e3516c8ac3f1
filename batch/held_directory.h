#pragma once

// A walk's directory, held open for the files found in it that wait for a
// worker: each is opened by its name there (source::Opening::entryOf), so
// the file read is the one that the walk found in the directory that it
// read, whatever has taken the place of a directory on its path since.

#include <atomic>
#include <cstddef>
#include <memory>

namespace declsift::batch {

class HeldDirectory {
 public:
  // A duplicate of the directory descriptor `fd`, counted in `held` while
  // it is open; null with errno set when no descriptor is left. The names
  // of its files begin at `nameStart` in their paths.
  static std::shared_ptr<const HeldDirectory> duplicate(int fd, std::size_t nameStart,
                                                        std::atomic<std::size_t>& held);

  // Takes over `fd`.
  HeldDirectory(int fd, std::size_t nameStart, std::atomic<std::size_t>& held);
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  ~HeldDirectory();

  int fd() const { return fd_; }
  std::size_t nameStart() const { return nameStart_; }

 private:
  int fd_;
  std::size_t nameStart_;
  std::atomic<std::size_t>& held_;
};

}  // namespace declsift::batch
