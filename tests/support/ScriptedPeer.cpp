/*
 * A TCP peer that serves a single connection: the test queues steps with the chained Send, Read,
 * ReadData, Await, Close, Reset and Hold calls, then Start runs them on a thread against the first
 * client accepted on a loopback port picked at construction. Every line the client sends during a
 * read step, or after the script ends, goes into the transcript, which Transcript returns after
 * joining the thread. Release, called from the test thread, lets a Hold step continue. The thread
 * reads FSteps without a lock, so every step must be queued before Start.
 */
#include "ScriptedPeer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Long enough for a sanitizer build on a busy machine, short enough that a
// broken test ends instead of hanging.
constexpr int kPeerWaitMs = 20000;

// Binding port 0 lets the kernel pick a free port, which getsockname then reads back. Throws when
// no listening socket can be made.
int ListenOnFreePort(int &port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 4) != 0)
    throw std::runtime_error("scripted peer: cannot listen");
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Returns false on timeout or error, so no wait lasts longer than kPeerWaitMs.
bool WaitReadable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, kPeerWaitMs) > 0;
}
} // namespace

ScriptedPeer::ScriptedPeer() {
  FListener = ListenOnFreePort(FPort);
}

// The thread is joined first so that Run has finished before the listener is closed.
ScriptedPeer::~ScriptedPeer() {
  if (FThread.joinable())
    FThread.join();
  if (FListener >= 0)
    close(FListener);
}

ScriptedPeer &ScriptedPeer::Send(const std::string &bytes) {
  FSteps.push_back({Step::SendBytes, bytes});
  return *this;
}
ScriptedPeer &ScriptedPeer::Read() {
  FSteps.push_back({Step::ReadLine, {}});
  return *this;
}
ScriptedPeer &ScriptedPeer::ReadData() {
  FSteps.push_back({Step::ReadDataLines, {}});
  return *this;
}
ScriptedPeer &ScriptedPeer::Await() {
  FSteps.push_back({Step::AwaitBytes, {}});
  return *this;
}
ScriptedPeer &ScriptedPeer::Close() {
  FSteps.push_back({Step::CloseFin, {}});
  return *this;
}
ScriptedPeer &ScriptedPeer::Reset() {
  FSteps.push_back({Step::CloseRst, {}});
  return *this;
}
ScriptedPeer &ScriptedPeer::Hold() {
  FSteps.push_back({Step::HoldHere, {}});
  return *this;
}
// The flag is set under the lock and then notified; since Hold waits on the flag, a Release that
// comes before the Hold still takes effect.
void ScriptedPeer::Release() {
  {
    const std::lock_guard<std::mutex> lock(FHoldMutex);
    FReleased = true;
  }
  FHoldReleased.notify_all();
}

void ScriptedPeer::Start() {
  FThread = std::thread([this] { Run(); });
}

// Blocks until Run ends, which happens only after the client closes or a read times out.
std::vector<std::string> ScriptedPeer::Transcript() {
  if (FThread.joinable())
    FThread.join();
  return FTranscript;
}

// Gives one line without its LF or trailing CR and keeps the rest in pending. Returns false when
// the client closes or the wait times out; a final piece without an LF is dropped.
bool ScriptedPeer::ReadClientLine(int fd, std::string &pending, std::string &line) {
  for (;;) {
    const std::size_t lf = pending.find('\n');
    if (lf != std::string::npos) {
      line = pending.substr(0, lf);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      pending.erase(0, lf + 1);
      return true;
    }
    if (!ReceiveMore(fd, pending))
      return false;
  }
}

bool ScriptedPeer::ReceiveMore(int fd, std::string &pending) {
  if (!WaitReadable(fd))
    return false;
  char chunk[65536];
  const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
  if (n <= 0)
    return false;
  pending.append(chunk, static_cast<std::size_t>(n));
  return true;
}

void ScriptedPeer::Run() {
  if (!WaitReadable(FListener))
    return;
  const int fd = accept(FListener, nullptr, nullptr);
  if (fd < 0)
    return;
  std::string pending;
  std::string line;
  for (const Step &step : FSteps) {
    switch (step.kind) {
    case Step::SendBytes:
      // MSG_NOSIGNAL stops a client that has already closed from raising SIGPIPE in the test
      // process.
      send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
      break;
    case Step::ReadLine:
      if (ReadClientLine(fd, pending, line))
        FTranscript.push_back(line);
      break;
    case Step::ReadDataLines:
      // Records the DATA lines up to and including the "." terminator.
      while (ReadClientLine(fd, pending, line)) {
        FTranscript.push_back(line);
        if (line == ".")
          break;
      }
      break;
    case Step::AwaitBytes:
      // Waits for bytes only when none are buffered, and records nothing.
      if (pending.empty())
        ReceiveMore(fd, pending);
      break;
    case Step::HoldHere: {
      std::unique_lock<std::mutex> lock(FHoldMutex);
      FHoldReleased.wait_for(lock, std::chrono::minutes(1), [this] { return FReleased; });
      break;
    }
    case Step::CloseFin:
      close(fd);
      return;
    case Step::CloseRst: {
      // Lingering with a zero timeout makes close send RST instead of FIN.
      const linger abortive{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
      close(fd);
      return;
    }
    }
  }
  // Once the script is done, the remaining lines are collected until EOF or a timeout.
  while (ReadClientLine(fd, pending, line))
    FTranscript.push_back(line);
  close(fd);
}

int UnusedPort() {
  int port = 0;
  // The port is free only at the moment of the check and is released at once, so another process
  // may take it before it is used.
  close(ListenOnFreePort(port));
  return port;
}
