#pragma once

// The GIL released around the library's work and taken back after it.
//
// Python 3.13 and older end a thread that takes the GIL back once another
// thread has begun to shut the interpreter down (a daemon thread at exit)
// with pthread_exit(), whose unwinding cannot pass the C++ frames of a
// call: the process aborts in std::terminate as it exits, or a destructor
// on the way runs Python without the GIL. Such a thread waits here
// instead, without end, for the process to end, as Python 3.14 makes
// every such thread wait. The thread that shuts the interpreter down takes
// the GIL back as ever.

#include <Python.h>

namespace declsift::python {

class ReleasedGil {
 public:
  ReleasedGil();
  ~ReleasedGil() { takeBack(); }
  ReleasedGil(const ReleasedGil&) = delete;
  ReleasedGil& operator=(const ReleasedGil&) = delete;

  // Runs `task` with the GIL taken back for the moment, from within the
  // released stretch, and releases it again.
  template <typename Task>
  auto withGil(Task task) {
    takeBack();
    auto result = task();
    state_ = PyEval_SaveThread();
    return result;
  }

 private:
  void takeBack();

  // Whether the shutdown had begun when the GIL was released: this thread
  // is then the one that shuts the interpreter down. Looked at while the
  // GIL is still held, when no other thread can begin the shutdown.
  bool releasedInShutdown_;
  PyThreadState* state_;
};

}  // namespace declsift::python
