#include "batch/stop_signals.h"

#include <pthread.h>

#include <initializer_list>

namespace declsift::batch {

sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  return signals;
}

StopSignalsHeld::StopSignalsHeld() {
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, &previous_);
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace declsift::batch
