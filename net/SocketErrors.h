#pragma once
// Socket error numbers of the connection's own checks, in the socket table's
// numbering (platform error values are mapped onto it by the stack).

namespace mv::wsa {
constexpr int ConnectionAborted = 10053;
constexpr int ConnectionReset = 10054;
constexpr int Shutdown = 10058;
constexpr int TimedOut = 10060;

// Failures after which the socket cannot carry anything any more.
inline bool IsConnectionLost(int error) {
  return error == Shutdown || error == ConnectionAborted || error == ConnectionReset || error == TimedOut;
}
} // namespace mv::wsa
