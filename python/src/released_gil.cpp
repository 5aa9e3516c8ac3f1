#include "released_gil.h"

#include <cxxabi.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace declsift::python {
namespace {

bool shuttingDown() {
#if PY_VERSION_HEX >= 0x030D0000
  return Py_IsFinalizing() != 0;
#else
  return _Py_IsFinalizing() != 0;
#endif
}

// For a thread that must not run Python again: it takes no signal, so that
// no handler runs on it, and sleeps until the process ends.
[[noreturn]] void waitForTheProcessToEnd() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) ::pause();
}

}  // namespace

ReleasedGil::ReleasedGil() : releasedInShutdown_(shuttingDown()), state_(PyEval_SaveThread()) {}

void ReleasedGil::takeBack() {
  if (!releasedInShutdown_ && shuttingDown()) waitForTheProcessToEnd();
  try {
    PyEval_RestoreThread(state_);
  } catch (abi::__forced_unwind&) {
    // The shutdown began while the thread waited for the GIL, and Python
    // ends it. The unwinding is held here for good, which is allowed as long
    // as its handler never ends; Python has given the GIL up already.
    waitForTheProcessToEnd();
  }
}

}  // namespace declsift::python
