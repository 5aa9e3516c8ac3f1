#pragma once

// The signals that stop a run from outside (SIGINT, SIGTERM, SIGHUP), held
// back where a stop would cut a line in two.

#include <csignal>

namespace declsift::batch {

// SIGINT, SIGTERM and SIGHUP.
sigset_t stopSignals();

// Blocks the stop signals on the calling thread while it lives, then puts
// the thread's signal mask back as it was. One that arrives in between
// stays pending and takes effect then. Threads started meanwhile inherit
// the blocked mask.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace declsift::batch
