#pragma once
// The message pump the transport calls while it waits, so the window keeps
// painting and accepting input during a blocking read, send or connect. The
// window owns one and hands it to the connections it wants kept alive
// (TIdTCPConnection::SetAntiFreeze); a connection without one never pumps,
// which is what the command line and worker threads need. This class decides
// when a call pumps; the pumping itself is the function its owner gives it.
#include "net/IdComponent.h"

#include <functional>

class TIdAntiFreezeBase : public TIdComponent {
public:
  bool Active = true;
  int IdleTimeOut = 250; // milliseconds
  bool OnlyWhenIdle = true;

  // True when there is an anti-freeze, it is Active and the caller is the
  // main thread: only the main thread runs the window loop.
  static bool ShouldUse(const TIdAntiFreezeBase *antiFreeze);
  // Pumps when in use and (not OnlyWhenIdle, or idle, or force).
  static void PumpIfDue(TIdAntiFreezeBase *antiFreeze, bool idle, bool force = false);

protected:
  virtual void Process() = 0;
};

class TIdAntiFreeze : public TIdAntiFreezeBase {
public:
  // pump processes the pending window messages (the window gives Qt's processEvents).
  explicit TIdAntiFreeze(std::function<void()> pump) : FPump(std::move(pump)) {}

protected:
  void Process() override;

private:
  std::function<void()> FPump;
};
