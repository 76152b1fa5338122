/*
 * Connects the client. It picks, or remakes, the I/O channel to match the TLS mode, sets the TLS
 * options and local bind address, then opens the channel and dials Host:Port. Any failure on the
 * way closes the channel. StartTLS upgrades a connection that is already open.
 * SayFarewellAndDisconnect closes even when its farewell fails.
 */
#include "net/IdTCPClient.h"

#include "net/IdExceptions.h"
#include "net/IdIOHandlerSocket.h"
#include "net/IdIOHandlerTLS.h"
#include "platform/CodePage.h"

namespace {
std::unique_ptr<TIdIOHandler> MakeSocketChannel(bool secure) {
  if (secure)
    return std::make_unique<TIdIOHandlerTLS>();
  return std::make_unique<TIdIOHandlerSocket>();
}
} // namespace

void TIdTCPClient::Connect(int timeout) {
  if (timeout == IdTimeoutDefault)
    timeout = ConnectTimeout;
  const bool secure = TLS.Mode != TIdTLSOptions::tlsNone;
  // Only an owned channel is replaced. An installed channel of another kind is kept, and if TLS is
  // asked for on it, Connect raises before opening anything.
  if (IOHandler() && IOHandler()->IsOpen())
    throw EIdAlreadyConnected();
  // A channel of our own is remade when the security asked for changed.
  if (!IOHandler() ||
      (OwnsIOHandler() && secure != (dynamic_cast<TIdIOHandlerTLS *>(IOHandler()) != nullptr)))
    SetOwnedIOHandler(MakeSocketChannel(secure));
  TIdIOHandler *channel = IOHandler();
  auto *tls = dynamic_cast<TIdIOHandlerTLS *>(channel);
  if (tls)
    tls->Options = TLS;
  else if (secure)
    throw EIdTLSError(mv::Utf8ToWin1251("Защищённое соединение возможно только через сетевой канал"));
  try {
    if (auto *socket = dynamic_cast<TIdIOHandlerSocket *>(channel)) {
      socket->BoundIP = BoundIP;
      socket->BoundPort = BoundPort;
    }
    channel->Open();
    // Input left from an earlier session is dropped before dialing, so it cannot be read as this
    // server's greeting.
    ResetInputState();
    channel->ConnectTo(Host, Port, timeout);
    if (OnConnected)
      OnConnected();
  } catch (...) {
    // A failing OnConnected handler also closes the channel. An owned channel object stays
    // installed for the next Connect.
    channel->Close();
    throw;
  }
}

bool TIdTCPClient::Encrypted() const {
  const auto *tls = dynamic_cast<const TIdIOHandlerTLS *>(IOHandler());
  return tls && tls->Encrypted();
}

void TIdTCPClient::SayFarewellAndDisconnect(const std::string &farewell) {
  try {
    // The farewell goes out only on a live link. If writing it fails, the connection is closed
    // before the error propagates.
    if (IsConnected())
      WriteLine(farewell);
  } catch (...) {
    TIdTCPConnection::Disconnect();
    throw;
  }
  TIdTCPConnection::Disconnect();
}

void TIdTCPClient::StartTLS() {
  auto *tls = dynamic_cast<TIdIOHandlerTLS *>(IOHandler());
  if (!tls)
    throw EIdTLSError(mv::Utf8ToWin1251("Защищённое соединение возможно только через сетевой канал"));
  ResetInputState();
  tls->StartTLS();
}
