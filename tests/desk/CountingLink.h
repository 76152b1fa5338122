#pragma once
// A TCP proxy on 127.0.0.1 in front of a mail server that counts the bytes
// the server sends, connection after connection, and can play a server that
// lacks UIDL (the command reaches the server misspelt, so it refuses it) or
// one that gives every message its number as its id (as servers that reuse
// ids after the mailbox was emptied do), and can drop a connection.
#include "tests/support/LoopbackListener.h"

#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace desktest {

class CountingLink {
public:
  enum Mode { Pass, RefuseUidl, NumberUidls };

  CountingLink(int serverPort, Mode mode = Pass) : serverPort_(serverPort), mode_(mode) {
    thread_ = std::thread([this] { Run(); });
  }
  ~CountingLink() {
    stop_ = true;
    thread_.join();
  }
  CountingLink(const CountingLink &) = delete;
  CountingLink &operator=(const CountingLink &) = delete;

  int Port() const { return listener_.Port; }
  // Bytes the server sent since the last call.
  long TakeReceived() { return received_.exchange(0); }
  // Closes the connection being relayed, as a network that drops it does.
  void Cut() { cut_ = true; }

private:
  void Run() {
    while (!stop_) {
      pollfd waiting{listener_.Fd, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0)
        continue;
      const int client = accept(listener_.Fd, nullptr, nullptr);
      if (client >= 0)
        Relay(client);
    }
  }

  static void SendAll(int fd, const std::string &bytes) {
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  void Relay(int client) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = mvtest::LoopbackListener::Address(serverPort_);
    if (connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
      close(server);
      close(client); // the client sees the server gone
      return;
    }
    std::string fromClient, fromServer;
    bool inUidl = false; // the server's answer to UIDL is passing
    char buffer[65536];
    while (!stop_ && !cut_.exchange(false)) {
      pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(ends, 2, 50) <= 0)
        continue;
      if (ends[0].revents) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
          break;
        fromClient.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = fromClient.find("\r\n")) != std::string::npos;) {
          std::string line = fromClient.substr(0, end);
          fromClient.erase(0, end + 2);
          if (line == "UIDL") {
            inUidl = mode_ == NumberUidls;
            if (mode_ == RefuseUidl)
              line = "XUIDL";
          }
          SendAll(server, line + "\r\n");
        }
      }
      if (ends[1].revents) {
        const ssize_t n = recv(server, buffer, sizeof buffer, 0);
        if (n <= 0)
          break;
        received_ += n;
        if (!inUidl) {
          SendAll(client, std::string(buffer, static_cast<std::size_t>(n)));
          continue;
        }
        fromServer.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; inUidl && (end = fromServer.find("\r\n")) != std::string::npos;) {
          std::string line = fromServer.substr(0, end);
          fromServer.erase(0, end + 2);
          if (line == ".")
            inUidl = false;
          else if (line.rfind("+OK", 0) != 0)
            line = line.substr(0, line.find(' ')) + " " + line.substr(0, line.find(' '));
          SendAll(client, line + "\r\n");
        }
        if (!inUidl) { // what follows the list passes as it is
          SendAll(client, fromServer);
          fromServer.clear();
        }
      }
    }
    close(client);
    close(server);
  }

  int serverPort_;
  Mode mode_;
  mvtest::LoopbackListener listener_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cut_{false};
  std::atomic<long> received_{0};
  std::thread thread_;
};

} // namespace desktest
