// The connection over real sockets on 127.0.0.1 against a scripted peer:
// connecting, host forms, peers that close or never answer, socket errors.
#include "PumpCounter.h"
#include "ScriptedPeer.h"
#include "net/IdExceptions.h"
#include "net/IdIOHandlerSocket.h"
#include "net/IdStack.h"
#include "net/IdTCPClient.h"
#include "tests/support/ExpectError.h"
#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using mvtest::ExpectError;

namespace {
void Dial(TIdTCPClient &client, const std::string &host, int port, int timeout = IdTimeoutDefault) {
  client.Host = host;
  client.Port = port;
  client.Connect(timeout);
}

int SocketOption(int fd, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  getsockopt(fd, level, name, &value, &length);
  return value;
}

// Whether a listening socket's accept queue holds more than its backlog
// allows, so that the kernel drops further handshakes: for a listener,
// TCP_INFO reports the queue's length as tcpi_unacked and its limit as
// tcpi_sacked.
bool AcceptQueueFull(int listenerFd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  return getsockopt(listenerFd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
         info.tcpi_unacked > info.tcpi_sacked;
}

// A listener whose accept queue is full, so a further connect is never answered.
class SaturatedListener {
public:
  SaturatedListener() : Port(listener_.Port) {
    const sockaddr_in address = mvtest::LoopbackListener::Address(Port);
    for (int &fd : FFillers) {
      fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      // Non-blocking: "in progress" is the answer, the queue tells the rest.
      (void)connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }
    // The fillers' handshakes end in the kernel's own time: wait for the
    // full queue itself rather than for a guessed while (10 s at most).
    for (int i = 0; i < 10000 && !AcceptQueueFull(listener_.Fd); ++i)
      usleep(1000);
  }
  ~SaturatedListener() {
    for (int fd : FFillers)
      close(fd);
  }

private:
  mvtest::LoopbackListener listener_{0};

public:
  int Port = 0;

private:
  int FFillers[4] = {};
};
} // namespace

TEST(SocketConnection, LowerCaseLocalhostConnectsAndALineBeforeTheCloseIsRead) {
  ScriptedPeer peer;
  peer.Line("+OK hello").Close().Start();
  TIdTCPClient client;
  Dial(client, "localhost", peer.Port());
  auto *socket = dynamic_cast<TIdIOHandlerSocket *>(client.IOHandler());
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(socket->Binding()->PeerIP, "127.0.0.1");
  EXPECT_EQ(client.ReadLine(), "+OK hello");
  EXPECT_THROW(client.ReadLine(), EIdConnClosedGracefully);
  EXPECT_FALSE(client.IsConnected());
  client.Disconnect();
  EXPECT_EQ(client.IOHandler(), nullptr);
}

TEST(SocketConnection, PeerClosingMidLineRaisesAndKeepsThePartialLine) {
  ScriptedPeer peer;
  peer.Send("no line feed").Close().Start();
  TIdTCPClient client;
  Dial(client, "127.0.0.1", peer.Port());
  ExpectError<EIdConnClosedGracefully>([&] { client.ReadLine(); }, "Connection Closed Gracefully.");
  EXPECT_EQ(std::string(client.InputBuffer().Data(), client.InputBuffer().Size()), "no line feed");
}

TEST(SocketConnection, ShortIPv4FormsConnect) {
  ScriptedPeer peer;
  peer.Line("x").Start();
  TIdTCPClient client;
  Dial(client, "127.1", peer.Port());
  EXPECT_EQ(client.ReadLine(), "x");
  client.WriteLine("bye");
  client.Disconnect();
  EXPECT_EQ(peer.Transcript(), std::vector<std::string>{"bye"});
}

TEST(SocketConnection, SecondConnectRaisesAlreadyConnectedAndLeavesTheConnection) {
  ScriptedPeer peer;
  peer.Read().Line("still here").Start();
  TIdTCPClient client;
  Dial(client, "127.0.0.1", peer.Port());
  ExpectError<EIdAlreadyConnected>([&] { client.Connect(); }, "Already connected.");
  EXPECT_TRUE(client.IsConnected());
  client.WriteLine("ping");
  EXPECT_EQ(client.ReadLine(), "still here");
  client.Disconnect();
}

TEST(SocketConnection, RefusedConnectRaisesTheTableTextAndAllowsANewConnect) {
  TIdTCPClient client;
  ExpectError<EIdSocketError>([&] { Dial(client, "127.0.0.1", UnusedPort()); },
                              "Socket Error # 10061\r\nConnection refused.",
                              [&](const EIdSocketError &e) { EXPECT_EQ(e.LastError(), 10061); });
  EXPECT_FALSE(client.IsConnected());
  ScriptedPeer peer;
  peer.Line("second try").Start();
  Dial(client, "127.0.0.1", peer.Port());
  EXPECT_EQ(client.ReadLine(), "second try");
  client.Disconnect();
}

TEST(SocketConnection, UnknownHostRaisesHostNotFound) {
  TIdTCPClient client;
  ExpectError<EIdSocketError>([&] { Dial(client, "", 110); }, "Socket Error # 11001\r\nHost not found.",
                              [&](const EIdSocketError &e) { EXPECT_EQ(e.LastError(), 11001); });
}

TEST(SocketConnection, UnansweredConnectTimesOutWhilePumping) {
  SaturatedListener listener;
  PumpCounter pump;
  TIdTCPClient client;
  client.SetAntiFreeze(&pump.AntiFreeze);
  ExpectError<EIdConnectTimeout>([&] { Dial(client, "127.0.0.1", listener.Port, 600); },
                                 "Connect timed out.");
  // However late the process is scheduled, the wait pumps after its first
  // slice; how many slices fit in the limit depends on the machine's load.
  EXPECT_GE(pump.Calls, 1);
  EXPECT_FALSE(client.IsConnected());
}

TEST(SocketConnection, ServerThatNeverAnswersKeepsTheReadWaitingAndPumping) {
  ScriptedPeer peer;
  peer.Start();
  PumpCounter pump(20);
  TIdTCPClient client;
  Dial(client, "127.0.0.1", peer.Port());
  // A finite ReadTimeout shows the wait pumps once the connection is given
  // the pump, and not before; the default waits until a window event (here
  // the fifth pump call) closes the connection.
  client.ReadTimeout = 100;
  EXPECT_THROW(client.ReadLine(), EIdReadTimeout);
  EXPECT_EQ(pump.Calls, 0);
  client.SetAntiFreeze(&pump.AntiFreeze);
  EXPECT_THROW(client.ReadLine(), EIdReadTimeout);
  EXPECT_GE(pump.Calls, 1);
  client.ReadTimeout = 0;
  pump.Calls = 0;
  pump.OnPump = [&client](int calls) {
    if (calls == 5)
      client.Disconnect();
  };
  EXPECT_THROW(client.ReadLine(), EIdConnClosedGracefully);
  EXPECT_EQ(pump.Calls, 5);
  EXPECT_FALSE(client.IsConnected());
}

TEST(SocketConnection, APeerThatTakesNoBytesEndsTheWriteWithinTheReadTimeout) {
  // The peer accepts and then reads nothing: once both sides' buffers are
  // full, a send waits for room that never comes.
  mvtest::LoopbackListener listener(1);
  TIdTCPClient client;
  Dial(client, "127.0.0.1", listener.Port);
  const int silent = accept(listener.Fd, nullptr, nullptr);
  client.ReadTimeout = 300;
  const std::string block(1 << 20, 'x');
  ExpectError<EIdSocketError>(
      [&] {
        for (int i = 0; i < 1024; ++i)
          client.WriteBytes(block.data(), static_cast<int>(block.size()), true);
      },
      [](const EIdSocketError &e) { EXPECT_EQ(e.LastError(), 10060); }); // timed out
  close(silent);
}

TEST(SocketConnection, KeepAliveProbesADeadLinkAfterAMinute) {
  ScriptedPeer peer;
  peer.Start();
  TIdTCPClient client;
  Dial(client, "127.0.0.1", peer.Port());
  const int fd = dynamic_cast<TIdIOHandlerSocket *>(client.IOHandler())->Binding()->Handle();
  EXPECT_EQ(SocketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 60);
  EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
  EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 6);
  EXPECT_EQ(SocketOption(fd, IPPROTO_TCP, TCP_NODELAY), 0);
  client.Disconnect();
}

TEST(SocketConnection, WritingToAResetPeerRaisesASocketErrorInsteadOfASignal) {
  ScriptedPeer peer;
  peer.Read().Reset().Start();
  TIdTCPClient client;
  Dial(client, "127.0.0.1", peer.Port());
  client.WriteLine("first");
  peer.Transcript(); // the peer has reset by now
  ExpectError<EIdSocketError>(
      [&] {
        for (int i = 0; i < 100; ++i)
          client.WriteLine("more");
      },
      [](const EIdSocketError &e) {
        EXPECT_TRUE(e.LastError() == 10054 || e.LastError() == 10058) << e.LastError();
      });
  EXPECT_FALSE(client.IsConnected());
}

TEST(SocketConnection, BindFailuresHaveTheirTexts) {
  TIdTCPClient client;
  client.BoundIP = "not-an-address";
  ExpectError<EIdInvalidIPAddress>([&] { Dial(client, "127.0.0.1", UnusedPort()); },
                                   "not-an-address is not a valid IP address.");
  ScriptedPeer busy;
  TIdTCPClient other;
  other.BoundIP = "127.0.0.1";
  other.BoundPort = busy.Port();
  ExpectError<EIdCouldNotBindSocket>([&] { Dial(other, "127.0.0.1", UnusedPort()); },
                                     "Could not bind socket. Address and port are already in use.");
  busy.Close().Start();
  TIdTCPClient closer; // lets the idle peer's accept end
  Dial(closer, "127.0.0.1", busy.Port());
  closer.Disconnect();
}

TEST(SocketStack, IPv4LiteralForms) {
  std::uint32_t address = 0;
  EXPECT_TRUE(TIdStack::ParseIPv4Literal("10.1.2.3", address));
  EXPECT_EQ(address, 0x0A010203u);
  EXPECT_TRUE(TIdStack::ParseIPv4Literal("10.1.65535", address));
  EXPECT_EQ(address, 0x0A01FFFFu);
  EXPECT_TRUE(TIdStack::ParseIPv4Literal("127.16777215", address));
  EXPECT_EQ(address, 0x7FFFFFFFu);
  EXPECT_TRUE(TIdStack::ParseIPv4Literal("4294967295", address));
  EXPECT_EQ(address, 0xFFFFFFFFu);
  for (const char *bad : {"256.1.1.1", "1.2.65536", "1.16777216", "4294967296", "1.2.3.4.5", "1..2", "1.2.",
                          "", "a.b.c.d", "1.2.3.-4", " 1.2.3.4", "0x7f.1"})
    EXPECT_FALSE(TIdStack::ParseIPv4Literal(bad, address)) << bad;
  EXPECT_EQ(TIdStack::ResolveHost("LocalHost"), "127.0.0.1");
  EXPECT_EQ(TIdStack::ResolveHost("127.1"), "127.1");
}

TEST(SocketStack, LinuxErrorsMapToTheTableNumbers) {
  EXPECT_EQ(TIdStack::TranslateErrno(ECONNREFUSED), 10061);
  EXPECT_EQ(TIdStack::TranslateErrno(ETIMEDOUT), 10060);
  EXPECT_EQ(TIdStack::TranslateErrno(ECONNRESET), 10054);
  EXPECT_EQ(TIdStack::TranslateErrno(EPIPE), 10058);
  EXPECT_EQ(TIdStack::TranslateErrno(ECONNABORTED), 10053);
  EXPECT_EQ(TIdStack::TranslateErrno(EHOSTUNREACH), 10065);
  EXPECT_EQ(TIdStack::TranslateErrno(EADDRINUSE), 10048);
  // Two platform errors for one number, and one the table lacks, kept.
  EXPECT_EQ(TIdStack::TranslateErrno(EPERM), 10013);
  EXPECT_EQ(TIdStack::TranslateErrno(EACCES), 10013);
  EXPECT_EQ(TIdStack::TranslateErrno(ESHUTDOWN), 10058);
  EXPECT_EQ(TIdStack::TranslateErrno(ENOENT), ENOENT);
  EXPECT_EQ(mv::SocketErrorMessage(10035), "Socket Error # 10035\r\nOperation would block. ");
  EXPECT_EQ(mv::SocketErrorText(10058), "Cannot send or receive after socket is closed.");
  EXPECT_EQ(mv::SocketErrorText(11001), "Host not found.");
  EXPECT_EQ(mv::SocketErrorText(11002), "");
}
