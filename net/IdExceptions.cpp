#include "net/IdExceptions.h"

#include <cstring>

EIdConnClosedGracefully::EIdConnClosedGracefully() : EIdSilentException("Connection Closed Gracefully.") {}
EIdNotConnected::EIdNotConnected() : EIdTCPConnectionError("Not Connected") {}
EIdObjectTypeNotSupported::EIdObjectTypeNotSupported()
    : EIdTCPConnectionError("Object type not supported.") {}
EIdAlreadyConnected::EIdAlreadyConnected() : EIdException("Already connected.") {}
EIdClosedSocket::EIdClosedSocket() : EIdException("Disconnected.") {}
EIdReadTimeout::EIdReadTimeout() : EIdException("Read Timeout") {}
EIdConnectTimeout::EIdConnectTimeout() : EIdException("Connect timed out.") {}
EIdInvalidSocket::EIdInvalidSocket() : EIdException("Cannot allocate socket.") {}
EIdCouldNotBindSocket::EIdCouldNotBindSocket()
    : EIdSocketHandleError("Could not bind socket. Address and port are already in use.") {}
EIdStackInitializationFailed::EIdStackInitializationFailed()
    : EIdStackError("Winsock Initialization Error.") {}
EIdInvalidIPAddress::EIdInvalidIPAddress(const std::string &address)
    : EIdStackError(address + " is not a valid IP address.") {}

namespace mv {
namespace {
struct SocketErrorEntry {
  int Number;
  const char *Text;
};

const SocketErrorEntry kSocketErrors[] = {
    {10004, "Interrupted system call."},
    {10009, "Bad file number."},
    {10013, "Access denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Operation would block. "},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported on socket."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Net dropped connection or reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send or receive after socket is closed."},
    {10059, "Too many references, cannot splice."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10062, "Too many levels of symbolic links."},
    {10063, "File name too long."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10066, "Directory not empty"},
    {11001, "Host not found."},
};
} // namespace

std::string SocketErrorText(int errorCode) {
  for (const SocketErrorEntry &entry : kSocketErrors)
    if (entry.Number == errorCode)
      return entry.Text;
  // A Linux error with no counterpart in the table keeps its own number; its
  // system text is more use to the reader than nothing.
  if (errorCode > 0 && errorCode < 10000)
    return std::strerror(errorCode);
  return std::string();
}

std::string SocketErrorMessage(int errorCode) {
  return "Socket Error # " + std::to_string(errorCode) + "\r\n" + SocketErrorText(errorCode);
}

void RaiseSocketError(int errorCode) {
  throw EIdSocketError(errorCode, SocketErrorMessage(errorCode));
}
} // namespace mv
