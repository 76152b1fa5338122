/*
 * Maps platform errno values onto the socket error numbers used across the program, and gives each
 * number its fixed text, both from the single table kErrors. FromErrno searches the table by errno
 * and Text searches it by number, each with a linear scan.
 */
#include "net/SocketErrors.h"

#include <cerrno>

namespace mv::wsa {
namespace {
// Rows naming one errno leave the second slot 0. The row for 11001 names none.
struct Entry {
  int Number;
  const char *Text;
  // The platform error values that stand for it (0: none).
  int Errnos[2];
};

// EPIPE shares the row for 10058, the Shutdown number that IsConnectionLost counts as a lost
// connection.
const Entry kErrors[] = {
    {10004, "Interrupted system call.", {EINTR}},
    {10009, "Bad file number.", {EBADF}},
    {10013, "Access denied.", {EACCES, EPERM}},
    {10014, "Bad address.", {EFAULT}},
    {10022, "Invalid argument.", {EINVAL}},
    {10024, "Too many open files.", {EMFILE}},
    {10035, "Operation would block. ", {EAGAIN}},
    {10036, "Operation now in progress.", {EINPROGRESS}},
    {10037, "Operation already in progress.", {EALREADY}},
    {10038, "Socket operation on non-socket.", {ENOTSOCK}},
    {10039, "Destination address required.", {EDESTADDRREQ}},
    {10040, "Message too long.", {EMSGSIZE}},
    {10041, "Protocol wrong type for socket.", {EPROTOTYPE}},
    {10042, "Bad protocol option.", {ENOPROTOOPT}},
    {10043, "Protocol not supported.", {EPROTONOSUPPORT}},
    {10044, "Socket type not supported.", {ESOCKTNOSUPPORT}},
    {10045, "Operation not supported on socket.", {EOPNOTSUPP}},
    {10046, "Protocol family not supported.", {EPFNOSUPPORT}},
    {10047, "Address family not supported by protocol family.", {EAFNOSUPPORT}},
    {10048, "Address already in use.", {EADDRINUSE}},
    {10049, "Cannot assign requested address.", {EADDRNOTAVAIL}},
    {10050, "Network is down.", {ENETDOWN}},
    {10051, "Network is unreachable.", {ENETUNREACH}},
    {10052, "Net dropped connection or reset.", {ENETRESET}},
    {10053, "Software caused connection abort.", {ECONNABORTED}},
    {10054, "Connection reset by peer.", {ECONNRESET}},
    {10055, "No buffer space available.", {ENOBUFS}},
    {10056, "Socket is already connected.", {EISCONN}},
    {10057, "Socket is not connected.", {ENOTCONN}},
    {10058,
     "Cannot send or receive after socket is closed.",
     {ESHUTDOWN, EPIPE}}, // EPIPE: writing after the peer reset or we shut down
    {10059, "Too many references, cannot splice.", {ETOOMANYREFS}},
    {10060, "Connection timed out.", {ETIMEDOUT}},
    {10061, "Connection refused.", {ECONNREFUSED}},
    {10062, "Too many levels of symbolic links.", {ELOOP}},
    {10063, "File name too long.", {ENAMETOOLONG}},
    {10064, "Host is down.", {EHOSTDOWN}},
    {10065, "No route to host.", {EHOSTUNREACH}},
    {10066, "Directory not empty", {ENOTEMPTY}},
    {11001, "Host not found.", {0}},
};
} // namespace

// Zero is excluded before the scan, so the 0 padding in Errnos never matches.
// FromErrno(ECONNRESET) gives 10054, while 0 and any unlisted value come back unchanged.
int FromErrno(int error) {
  if (error != 0)
    for (const Entry &entry : kErrors)
      for (int known : entry.Errnos)
        if (known == error)
          return entry.Number;
  return error;
}

// Numbers the table lacks, such as TryAgain (11002), give nullptr, so callers must check before
// using the text.
const char *Text(int number) {
  for (const Entry &entry : kErrors)
    if (entry.Number == number)
      return entry.Text;
  return nullptr;
}
} // namespace mv::wsa
