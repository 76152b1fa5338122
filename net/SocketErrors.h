#pragma once
// Socket errors in the socket table's numbering, the one every error box and
// EIdSocketError carries: platform error values are mapped onto it here, and
// each number has its fixed text here.

namespace mv::wsa {
constexpr int ConnectionAborted = 10053;
constexpr int ConnectionReset = 10054;
constexpr int Shutdown = 10058;
constexpr int TimedOut = 10060;
// Resolver failures.
constexpr int HostNotFound = 11001;
constexpr int TryAgain = 11002;
constexpr int NoRecovery = 11003;

// The number of a platform error value; a value the table lacks is kept.
int FromErrno(int error);
// The fixed text of a number, or nullptr outside the table.
const char *Text(int number);

// Failures after which the socket cannot carry anything any more.
inline bool IsConnectionLost(int error) {
  return error == Shutdown || error == ConnectionAborted || error == ConnectionReset || error == TimedOut;
}
} // namespace mv::wsa
