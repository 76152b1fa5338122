#pragma once
// The connection's guard around an operation that may pump: window events
// run in the middle of a wait, and one of them may disconnect the
// connection. An owned channel let go meanwhile is kept until the last such
// operation has unwound.
#include "net/IdTCPConnection.h"

class TIdChannelUse {
public:
  explicit TIdChannelUse(TIdTCPConnection &connection) : FConnection(connection) {
    ++FConnection.FChannelUseDepth;
  }
  ~TIdChannelUse() {
    if (--FConnection.FChannelUseDepth == 0)
      FConnection.FRetiredIOHandler.reset();
  }
  TIdChannelUse(const TIdChannelUse &) = delete;
  TIdChannelUse &operator=(const TIdChannelUse &) = delete;

private:
  TIdTCPConnection &FConnection;
};
