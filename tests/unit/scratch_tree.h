/*
 * Each instance makes its own uniquely named directory, and the helpers build entries under it
 * from relative paths until the destructor deletes the tree.
 */
#pragma once

// A scratch directory for tests that read or walk files, removed with
// everything in it.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace declsift {

class ScratchTree {
 public:
  ScratchTree() {
    // mkdtemp rewrites the trailing X's in place, so the pattern must be a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "declsift-test-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~ScratchTree() { std::filesystem::remove_all(root_); }
  // A copy's destructor would delete the directory while the other object still used it.
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  void file(const std::string& relative, const std::string& text = "package p\n") const {
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    std::ofstream(path(relative)) << text;
  }
  void directory(const std::string& relative) const {
    std::filesystem::create_directories(path(relative));
  }
  // The target is stored as given, not placed under the root; the link's parent directory must
  // already exist.
  void link(const std::string& target, const std::string& relative) const {
    std::filesystem::create_symlink(target, path(relative));
  }

 private:
  std::string root_;
};

}  // namespace declsift
