#include "net/IdAntiFreeze.h"

#include <unistd.h>

namespace {
// Only the main thread runs the window loop; pumping from any other thread
// would dispatch window messages where they do not belong.
bool IsMainThread() {
  return gettid() == getpid();
}
} // namespace

bool TIdAntiFreezeBase::ShouldUse(const TIdAntiFreezeBase *antiFreeze) {
  return antiFreeze && antiFreeze->Active && IsMainThread();
}

void TIdAntiFreezeBase::PumpIfDue(TIdAntiFreezeBase *antiFreeze, bool idle, bool force) {
  if (ShouldUse(antiFreeze) && (!antiFreeze->OnlyWhenIdle || idle || force))
    antiFreeze->Process();
}

// The pump processes all pending window messages; there is no separate
// "handle one message" entry, so both priorities use it.
void TIdAntiFreeze::Process() {
  if (FPump)
    FPump();
}
