#pragma once
// A listening TCP socket on 127.0.0.1 and a free port, for tests that play
// a peer by hand (one that never answers, never reads, or breaks the link).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace mvtest {
class LoopbackListener {
public:
  explicit LoopbackListener(int backlog = 4) {
    Fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Address(0);
    if (bind(Fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(Fd, backlog) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t size = sizeof address;
    getsockname(Fd, reinterpret_cast<sockaddr *>(&address), &size);
    Port = ntohs(address.sin_port);
  }
  ~LoopbackListener() { close(Fd); }
  LoopbackListener(const LoopbackListener &) = delete;
  LoopbackListener &operator=(const LoopbackListener &) = delete;

  // 127.0.0.1 with a port, as connect and bind take it.
  static sockaddr_in Address(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
  }

  int Fd = -1;
  int Port = 0;
};
} // namespace mvtest
