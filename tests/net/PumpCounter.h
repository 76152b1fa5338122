#pragma once
// A message pump for a test: a TIdAntiFreeze (as the main window has one,
// OnlyWhenIdle off) that counts its calls and may run an action, like a
// window event arriving in the middle of a wait. A connection pumps through
// it once given it (SetAntiFreeze).
#include "net/IdAntiFreeze.h"

#include <functional>

class PumpCounter {
public:
  explicit PumpCounter(int idleTimeOut = 250) {
    AntiFreeze.OnlyWhenIdle = false;
    AntiFreeze.IdleTimeOut = idleTimeOut;
  }
  PumpCounter(const PumpCounter &) = delete;
  PumpCounter &operator=(const PumpCounter &) = delete;

  int Calls = 0;
  std::function<void(int calls)> OnPump;
  TIdAntiFreeze AntiFreeze{[this] {
    ++Calls;
    if (OnPump)
      OnPump(Calls);
  }};
};
