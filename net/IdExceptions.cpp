/*
 * Gives each connection-layer exception its fixed message and builds socket error messages. The
 * text comes from the table when the number is in it, from the system for small Linux numbers, and
 * is empty otherwise.
 */
#include "net/IdExceptions.h"

#include "net/SocketErrors.h"

#include <cstring>

EIdConnClosedGracefully::EIdConnClosedGracefully() : EIdSilentException("Connection Closed Gracefully.") {}
EIdNotConnected::EIdNotConnected() : EIdTCPConnectionError("Not Connected") {}
EIdAlreadyConnected::EIdAlreadyConnected() : EIdException("Already connected.") {}
EIdClosedSocket::EIdClosedSocket() : EIdException("Disconnected.") {}
EIdReadTimeout::EIdReadTimeout() : EIdException("Read Timeout") {}
EIdConnectTimeout::EIdConnectTimeout() : EIdException("Connect timed out.") {}
EIdInvalidSocket::EIdInvalidSocket() : EIdException("Cannot allocate socket.") {}
EIdCouldNotBindSocket::EIdCouldNotBindSocket()
    : EIdSocketHandleError("Could not bind socket. Address and port are already in use.") {}
EIdInvalidIPAddress::EIdInvalidIPAddress(const std::string &address)
    : EIdStackError(address + " is not a valid IP address.") {}

namespace mv {
std::string SocketErrorText(int errorCode) {
  // The table is asked first; a null result means the number has no entry there.
  if (const char *text = wsa::Text(errorCode))
    return text;
  // A Linux error with no counterpart in the table keeps its own number; its
  // system text is more use to the reader than nothing.
  if (errorCode > 0 && errorCode < 10000)
    return std::strerror(errorCode);
  // Numbers in neither source get no text at all.
  return std::string();
}

std::string SocketErrorMessage(int errorCode) {
  // A number that finds no text still gives "Socket Error # n\r\n", ending in CR LF with nothing
  // after it.
  return "Socket Error # " + std::to_string(errorCode) + "\r\n" + SocketErrorText(errorCode);
}

void RaiseSocketError(int errorCode) {
  throw EIdSocketError(errorCode, SocketErrorMessage(errorCode));
}
} // namespace mv
