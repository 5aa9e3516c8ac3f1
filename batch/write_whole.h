#pragma once

// The one write path of the programs: pieces of text written whole to a
// file descriptor, without joining them first.

#include <cstddef>
#include <string_view>
#include <sys/uio.h>

namespace declsift::batch {

// Writes the `count` vectors in order with as few calls as the descriptor
// allows; a short write (a signal, a full pipe) continues where it stopped,
// and a non-blocking descriptor that takes nothing for now is waited for.
// The vectors are used up. Returns 0, or the error number of the failed
// write (EIO for a write that took nothing).
int writeVectors(int fd, iovec* vectors, int count);

// The same for pieces of text. Joining them instead could copy a document
// of many megabytes, or need memory that has run out.
template <std::size_t N>
int writeWhole(int fd, const std::string_view (&pieces)[N]) {
  iovec vectors[N];
  for (std::size_t i = 0; i < N; ++i) {
    vectors[i] = {const_cast<char*>(pieces[i].data()), pieces[i].size()};
  }
  return writeVectors(fd, vectors, static_cast<int>(N));
}

}  // namespace declsift::batch
