/*
 * Resolves host names to dotted IPv4 text, and maps resolver and errno failures to the socket
 * table's error numbers. ResolveHost tries the "LOCALHOST" shortcut first, then ParseIPv4Literal,
 * and only then getaddrinfo limited to IPv4 streams. It formats the first result with FormatIPv4.
 */
#include "net/IdStack.h"

#include "net/IdExceptions.h"
#include "net/SocketErrors.h"
#include "platform/CodePage.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Every no-such-name code becomes HostNotFound, and EAI_AGAIN becomes TryAgain. EAI_SYSTEM puts
// the real cause in errno. Any other code counts as NoRecovery.
int TranslateResolverError(int error) {
  switch (error) {
  case EAI_NONAME:
#ifdef EAI_NODATA
  case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
  case EAI_ADDRFAMILY:
#endif
    return mv::wsa::HostNotFound;
  case EAI_AGAIN:
    return mv::wsa::TryAgain;
  case EAI_SYSTEM:
    return TIdStack::TranslateErrno(errno);
  default:
    return mv::wsa::NoRecovery;
  }
}
} // namespace

bool TIdStack::ParseIPv4Literal(const std::string &text, std::uint32_t &address) {
  // Up to four dot-separated decimal parts; the last part fills all the bytes
  // the earlier parts leave (a.b.c: c is 16 bits, a.b: b is 24 bits).
  std::uint64_t parts[4];
  int count = 0;
  std::size_t pos = 0;
  for (;;) {
    if (count == 4)
      return false;
    std::size_t end = pos;
    std::uint64_t value = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(text[end] - '0');
      // Checking after each digit keeps the value at or below 2^32 - 1, so the next multiplication
      // by 10 cannot overflow 64 bits.
      if (value > 0xFFFFFFFFull)
        return false;
      ++end;
    }
    if (end == pos)
      return false;
    parts[count++] = value;
    if (end == text.size())
      break;
    if (text[end] != '.')
      return false;
    pos = end + 1;
  }
  // "10.1.300" gives three parts and 16 last bits. 300 fits below 65536, so the address is 10<<24
  // | 1<<16 | 300, which FormatIPv4 shows as 10.1.1.44. A single number gets all 32 bits.
  const int lastBits = 32 - 8 * (count - 1);
  for (int i = 0; i < count - 1; ++i)
    if (parts[i] > 255)
      return false;
  if (parts[count - 1] >= (std::uint64_t{1} << lastBits))
    return false;
  std::uint64_t result = 0;
  for (int i = 0; i < count - 1; ++i)
    result |= parts[i] << (24 - 8 * i);
  address = static_cast<std::uint32_t>(result | parts[count - 1]);
  return true;
}

std::string TIdStack::FormatIPv4(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::string TIdStack::ResolveHost(const std::string &host) {
  if (mv::SameText1251(host, "LOCALHOST"))
    return "127.0.0.1";
  std::uint32_t address;
  // A literal is returned as written, not in its four-part dotted form.
  if (ParseIPv4Literal(host, address))
    return host;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // A call that succeeds but returns no entries still counts as an unknown host.
  if (rc != 0 || !found)
    mv::RaiseSocketError(rc != 0 ? TranslateResolverError(rc) : mv::wsa::HostNotFound);
  // The hints allow only AF_INET, so the first entry holds a sockaddr_in.
  const auto *inet = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
  std::string text = FormatIPv4(ntohl(inet->sin_addr.s_addr));
  freeaddrinfo(found);
  return text;
}

std::string TIdStack::HostName() {
  // The buffer is zeroed and one byte is held back, so a name cut short at 255 bytes still ends in
  // a terminator.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0)
    mv::RaiseSocketError(WSGetLastError());
  return name;
}

int TIdStack::TranslateErrno(int error) {
  return mv::wsa::FromErrno(error);
}

int TIdStack::WSGetLastError() {
  return TranslateErrno(errno);
}
