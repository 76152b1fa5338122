// The connection's channel: installing and owning it, closing it, and
// noticing that the peer closed it.
#include "net/IdTCPConnection.h"

#include "net/IdChannelUse.h"
#include "net/IdExceptions.h"

TIdTCPConnection::TIdTCPConnection() = default;

TIdTCPConnection::~TIdTCPConnection() = default;

void TIdTCPConnection::SetIOHandler(TIdIOHandler *handler) {
  if (handler == FIOHandler)
    return;
  // Only an owned channel that is still the current one is let go. While a channel use is in
  // progress (FChannelUseDepth above 0), it moves to FRetiredIOHandler so the wait still inside it
  // keeps a live object; otherwise the reset frees it.
  if (FOwnedIOHandler && FOwnedIOHandler.get() == FIOHandler) {
    if (FChannelUseDepth > 0)
      FRetiredIOHandler = std::move(FOwnedIOHandler);
    FOwnedIOHandler.reset();
  }
  FIOHandler = handler;
  // The new channel takes the connection's pump, so its own waits serve the same one.
  if (FIOHandler)
    FIOHandler->AntiFreeze = FAntiFreeze;
}

void TIdTCPConnection::SetAntiFreeze(TIdAntiFreezeBase *antiFreeze) {
  FAntiFreeze = antiFreeze;
  if (FIOHandler)
    FIOHandler->AntiFreeze = antiFreeze;
}

void TIdTCPConnection::SetOwnedIOHandler(std::unique_ptr<TIdIOHandler> handler) {
  // SetIOHandler runs first, so a previously owned channel goes through its retire-or-free step
  // before the new one is adopted.
  SetIOHandler(handler.get());
  FOwnedIOHandler = std::move(handler);
}

void TIdTCPConnection::ResetInputState() {
  FInputBuffer.Clear();
  FInputMayBePending = false;
  FClosedGracefully = false;
}

void TIdTCPConnection::Disconnect() {
  const bool wasConnected = IsConnected();
  if (wasConnected)
    FIOHandler->Close();
  // Only an owned channel is detached; a channel the caller installed stays installed, closed.
  if (FOwnedIOHandler)
    SetIOHandler(nullptr);
  if (wasConnected && OnDisconnected)
    OnDisconnected();
}

bool TIdTCPConnection::IsConnected() {
  try {
    // Any Exception thrown while noticing a graceful close, from the channel's Close or the
    // OnDisconnected handler, reads as not connected.
    CheckDisconnected(false);
  } catch (const Exception &) {
    return false;
  }
  return FIOHandler && FIOHandler->IsOpen();
}

bool TIdTCPConnection::CheckDisconnected(bool raise, bool ignoreBuffer) {
  bool disconnected = false;
  if (FClosedGracefully) {
    if (FIOHandler && FIOHandler->IsOpen()) {
      FIOHandler->Close();
      if (OnDisconnected)
        OnDisconnected();
    }
    disconnected = true;
  } else if (FIOHandler) {
    disconnected = !FIOHandler->IsOpen();
  }
  // Example: disconnected with 10 bytes buffered and ignoreBuffer false, it returns true without
  // raising, so those bytes can still be read.
  if (disconnected && raise && (FInputBuffer.Size() == 0 || ignoreBuffer))
    throw EIdConnClosedGracefully();
  return disconnected;
}

void TIdTCPConnection::CloseBrokenChannel(TIdIOHandler &channel) {
  if (channel.IsOpen())
    channel.Close();
}
