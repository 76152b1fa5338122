#pragma once
// A TCP proxy on 127.0.0.1 that passes one connection on to a server and,
// once the server has sent a given number of bytes, breaks it as a network
// does: closes it (FIN), resets it (RST), or stops passing anything on while
// keeping it open.
#include "tests/support/LoopbackListener.h"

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
    thread_ = std::thread([this] { Run(); });
  }
  ~FaultyLink() {
    stop_ = true;
    thread_.join();
  }
  FaultyLink(const FaultyLink &) = delete;
  FaultyLink &operator=(const FaultyLink &) = delete;

  int Port() const { return listener_.Port; }

private:
  void Run() {
    pollfd waiting{listener_.Fd, POLLIN, 0};
    while (!stop_ && poll(&waiting, 1, 50) == 0) {
    }
    if (stop_)
      return;
    const int client = accept(listener_.Fd, nullptr, nullptr);
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = mvtest::LoopbackListener::Address(serverPort_);
    if (connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
      close(client); // the client sees the link drop at once
      close(server);
      return;
    }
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
  mvtest::LoopbackListener listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

} // namespace desktest
