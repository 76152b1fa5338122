#pragma once
// A TCP proxy on 127.0.0.1 that passes one connection on to a server and,
// once the server has sent a given number of bytes, breaks it as a network
// does: closes it (FIN), resets it (RST), or stops passing anything on while
// keeping it open.
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace desktest {

class FaultyLink {
public:
  enum Fault { Cut, Reset, Stall };

  FaultyLink(int serverPort, Fault fault, long afterBytes)
      : serverPort_(serverPort), fault_(fault), afterBytes_(afterBytes) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener_, 4);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~FaultyLink() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  FaultyLink(const FaultyLink &) = delete;
  FaultyLink &operator=(const FaultyLink &) = delete;

  int Port() const { return port_; }

private:
  void Run() {
    pollfd waiting{listener_, POLLIN, 0};
    while (!stop_ && poll(&waiting, 1, 50) == 0) {
    }
    if (stop_)
      return;
    const int client = accept(listener_, nullptr, nullptr);
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(serverPort_));
    connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address);
    long fromServer = 0;
    bool broken = false;
    char buffer[4096];
    while (!stop_) {
      pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(ends, 2, 50) <= 0 || broken)
        continue;
      if (ends[0].revents) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
          break;
        send(server, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
      }
      if (ends[1].revents) {
        const ssize_t n = recv(server, buffer, sizeof buffer, 0);
        if (n <= 0)
          break;
        const long pass = std::min<long>(n, afterBytes_ - fromServer);
        if (pass > 0)
          send(client, buffer, static_cast<std::size_t>(pass), MSG_NOSIGNAL);
        fromServer += n;
        if (fromServer >= afterBytes_) {
          broken = true;
          if (fault_ == Reset) {
            const linger abort{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
          }
          if (fault_ != Stall)
            break;
        }
      }
    }
    close(client);
    close(server);
  }

  int serverPort_;
  Fault fault_;
  long afterBytes_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

} // namespace desktest
