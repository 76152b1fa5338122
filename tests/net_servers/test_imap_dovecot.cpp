// The IMAP client against a real dovecot on 127.0.0.1: log-in plain, over
// IMAPS and after STARTTLS; UIDs, sizes and headers; messages fetched byte
// for byte (one of several megabytes); a move into a created Cyrillic
// folder; IDLE woken by a delivery.
#include "RealServers.h"
#include "net/IdIMAP4.h"
#include "platform/CodePage.h"
#include "platform/IdStream.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {
// Builds a message with three header lines and a blank line before the body. For subject "one" and
// body "x\r\n" that is 26 + 22 + 12 + 4 + 3 = 67 bytes, the size the TLS test expects.
std::string Message(const std::string &subject, const std::string &body) {
  return "From: sender@example.org\r\nTo: test@example.org\r\nSubject: " + subject + "\r\n\r\n" + body;
}

// Base64-looking lines of random letters: several megabytes, never one long line.
std::string BigBody(std::size_t lines) {
  // The fixed seed gives the same body on every run. Each line is 76 letters plus CRLF, so 60000
  // lines make 4,680,000 bytes.
  std::mt19937 generator(7);
  std::string body;
  for (std::size_t i = 0; i < lines; ++i) {
    for (int k = 0; k < 76; ++k)
      body += static_cast<char>('A' + generator() % 26);
    body += "\r\n";
  }
  return body;
}

const std::string kFolder = mv::Utf8ToWin1251("Разобранные");
const std::string kFolderOnDisk = "&BCAEMAQ3BD4EMQRABDAEPQQ9BEsENQ-";

class ImapDovecot : public ::testing::Test {
protected:
  void SetUp() override {
    if (!DovecotServer::ImapAvailable())
      GTEST_SKIP() << "dovecot's IMAP server is not installed";
  }
  static void LogIn(TIdIMAP4 &imap, int port) {
    imap.Host = "127.0.0.1";
    imap.Port = port;
    imap.Username = DovecotServer::User;
    imap.Password = DovecotServer::Password;
    imap.ReadTimeout = 30000;
    imap.Connect();
  }
};
} // namespace

TEST_F(ImapDovecot, ListFetchExactlyAndMoveToACreatedFolder) {
  // The first body has lines that start with a dot and with a parenthesis, and these must come
  // back unchanged, byte for byte.
  const std::vector<std::string> messages = {Message("first", "Hello\r\n.dot line\r\n) paren\r\n"),
                                             Message("big", BigBody(60000)), Message("third", "bye\r\n")};
  DovecotServer server(messages);
  TIdIMAP4 imap;
  LogIn(imap, server.ImapPort());
  EXPECT_TRUE(imap.HasCapability("IMAP4rev1"));
  const TImapMailboxStatus status = imap.Select("INBOX");
  EXPECT_EQ(status.Exists, 3u);
  EXPECT_NE(status.UidValidity, 0u);
  const std::vector<std::uint32_t> uids = imap.SearchAllUids();
  ASSERT_EQ(uids.size(), 3u);
  const std::vector<TImapHeaderInfo> headers = imap.FetchHeaders(uids);
  ASSERT_EQ(headers.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(headers[i].Uid, uids[i]);
    EXPECT_EQ(headers[i].Size, static_cast<std::int64_t>(messages[i].size()));
    // The header runs up to and including the blank line, so the + 4 keeps the closing CRLF CRLF.
    EXPECT_EQ(headers[i].Header, messages[i].substr(0, messages[i].find("\r\n\r\n") + 4));
    TIdMemoryStream body;
    // The limit is 64 << 20 = 67,108,864 bytes, which is above even the big message's 4.68 MB. So
    // each message must come back whole, and the call returns its byte count.
    EXPECT_EQ(imap.FetchMessage(uids[i], body, 64 << 20), static_cast<std::int64_t>(messages[i].size()));
    EXPECT_TRUE(body.DataString() == messages[i]);
  }
  // Asking for UIDs above the highest one must give an empty list, not the last message.
  EXPECT_EQ(imap.SearchUidsFrom(uids[2] + 1), std::vector<std::uint32_t>{});
  EXPECT_FALSE(imap.MailboxExists(kFolder));
  imap.EnsureMailbox(kFolder);
  EXPECT_TRUE(imap.MailboxExists(kFolder));
  imap.EnsureMailbox(kFolder); // already there: nothing to do
  // Moving the first and third messages leaves only the big one in INBOX, with two in the new
  // folder.
  imap.MoveMessages({uids[0], uids[2]}, kFolder);
  EXPECT_EQ(imap.SearchAllUids(), std::vector<std::uint32_t>{uids[1]});
  EXPECT_EQ(imap.Examine(kFolder).Exists, 2u);
  EXPECT_TRUE(imap.Logout());
  // Counted after Logout on the server's own storage, where the folder lives under its on-disk
  // name kFolderOnDisk rather than the text given to EnsureMailbox.
  EXPECT_EQ(server.StoredMessageCount(kFolderOnDisk), 2);
  EXPECT_EQ(server.StoredMessageCount(""), 1);
}

TEST_F(ImapDovecot, RefusedPasswordAndMissingFolderAreRefusals) {
  DovecotServer server({Message("one", "x\r\n")});
  TIdIMAP4 imap;
  imap.Host = "127.0.0.1";
  imap.Port = server.ImapPort();
  imap.Username = DovecotServer::User;
  imap.Password = "wrong";
  // A refused log-in throws and leaves the client disconnected, so the same object can log in
  // again below.
  EXPECT_THROW(imap.Connect(), EIdImapReplyError);
  EXPECT_FALSE(imap.IsConnected());
  LogIn(imap, server.ImapPort());
  try {
    imap.Select(mv::Utf8ToWin1251("Нет такой"));
    ADD_FAILURE() << "no error";
  } catch (const EIdImapReplyError &e) {
    EXPECT_EQ(e.ReplyErrorCode(), TIdIMAP4::NoCode);
  }
  EXPECT_TRUE(imap.IsConnected()); // a refusal leaves the session usable
  EXPECT_EQ(imap.Select("INBOX").Exists, 1u);
  imap.Disconnect();
}

TEST_F(ImapDovecot, IdleWakesOnADeliveredMessage) {
  DovecotServer server({Message("one", "x\r\n")});
  TIdIMAP4 imap;
  LogIn(imap, server.ImapPort());
  imap.Select("INBOX");
  ASSERT_TRUE(imap.HasCapability("IDLE"));
  // With no delivery, Idle returns false once its wait of 300 ends. After the delivery below, it
  // returns true.
  EXPECT_FALSE(imap.Idle(300)); // nothing arrives
  server.Deliver(Message("two", "y\r\n"));
  EXPECT_TRUE(imap.Idle(60000));
  // Mailbox() already holds the count seen during IDLE, without a new Select.
  EXPECT_EQ(imap.Mailbox().Exists, 2u);
  EXPECT_EQ(imap.SearchAllUids().size(), 2u);
  EXPECT_TRUE(imap.Logout());
}

TEST_F(ImapDovecot, SecureLogInWithTheCertificateChecks) {
  if (!TestCertificates::Available())
    GTEST_SKIP() << "openssl is not installed";
  TestCertificates certificates;
  DovecotServer server({Message("one", "x\r\n")}, certificates);
  const struct {
    const char *name;
    TIdTLSOptions::TMode mode;
    bool pinned; // else the CA file only, which fails: the certificate names localhost, not 127.0.0.1
  } cases[] = {
      {"IMAPS pinned", TIdTLSOptions::tlsImplicit, true},
      {"STARTTLS pinned", TIdTLSOptions::tlsStartTLS, true},
      {"IMAPS by the CA", TIdTLSOptions::tlsImplicit, false},
      {"STARTTLS by the CA", TIdTLSOptions::tlsStartTLS, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TIdIMAP4 imap;
    imap.TLS.Mode = c.mode;
    imap.TLS.CAFile = certificates.CAFile;
    imap.TLS.Fingerprint = c.pinned ? certificates.Fingerprint : "";
    // Implicit TLS uses the server's separate TLS port, while STARTTLS upgrades the plain port.
    const int port = c.mode == TIdTLSOptions::tlsImplicit ? server.ImapTLSPort() : server.ImapPort();
    if (!c.pinned) {
      // The CA-only cases fail in the certificate check, before any log-in, and the loop moves on.
      EXPECT_THROW(LogIn(imap, port), EIdTLSError);
      continue;
    }
    LogIn(imap, port);
    EXPECT_TRUE(imap.Encrypted());
    EXPECT_FALSE(imap.HasCapability("STARTTLS")); // the capabilities were asked again under TLS
    TIdMemoryStream body;
    imap.Select("INBOX");
    // A limit of 1000 is above the 67-byte message, so the whole message is expected.
    EXPECT_EQ(imap.FetchMessage(imap.SearchAllUids().at(0), body, 1000), 67);
    EXPECT_TRUE(imap.Logout());
  }
}

TEST_F(ImapDovecot, StartTLSAskedOfAPlainServerFailsBeforeTheLogIn) {
  DovecotServer server({Message("one", "x\r\n")});
  TIdIMAP4 imap;
  imap.TLS.Mode = TIdTLSOptions::tlsStartTLS;
  // This server was given no certificates, so asking for STARTTLS must throw before any
  // credentials are sent.
  EXPECT_THROW(LogIn(imap, server.ImapPort()), EIdTLSError);
  EXPECT_FALSE(imap.IsConnected());
}
