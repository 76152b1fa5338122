// The courier over IMAP against a real dovecot: the same files and rows as
// over POP3, handled messages moved into the done folder rather than
// deleted, nothing filed twice, and with --loop a message filed as soon as
// the server announces it (IDLE), long before the poll interval; the
// window's watcher announces new mail, and a return after a dropped
// connection, and keeps quiet with a refused password.
#include "CountingLink.h"
#include "DeskTestKit.h"
#include "FaultBench.h"
#include "RealServers.h"
#include "desk/NewMailWatcher.h"
#include "platform/IniFile.h"
#include "records/mData.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {
using namespace desktest;

// "Разобранные" as the server names it on the wire (modified UTF-7).
const char *const kDoneFolderOnWire = "&BCAEMAQ3BD4EMQRABDAEPQQ9BEsENQ-";

// What a check left: every filed file with its bytes and every protocol row,
// with the paths taken relative to the program directory.
std::map<std::string, std::string> Outcome(const ScratchBase &base) {
  std::map<std::string, std::string> seen;
  const std::string root = mv::Win1251ToUtf8(base.Base());
  for (const char *rule : {"Pdf", "All"})
    for (const std::string &name : base.Files(base.Target(rule)))
      seen[std::string("file ") + rule + "/" + name] = ReadBytes(root + rule + "/" + name);
  TdmMail data(base.Base());
  for (const ProtocolRecord &row : data.Protocol.VisibleRecords())
    seen["row " + mv::Win1251ToUtf8(row.FDir.substr(base.Base().size()))] =
        std::to_string(*row.FDate) + " " + std::to_string(*row.FTime) + " " + row.FFrom + " " + row.FTema;
  return seen;
}

class CourierImap : public ::testing::Test {
protected:
  void SetUp() override {
    if (!DovecotServer::Available() || !DovecotServer::ImapAvailable())
      GTEST_SKIP() << "dovecot's IMAP server is not installed";
  }

  // A program directory filing PDFs into Pdf/ and the rest into All/.
  static void Prepare(const ScratchBase &base) {
    std::filesystem::create_directories(mv::Win1251ToUtf8(base.Target("Pdf")));
    std::filesystem::create_directories(mv::Win1251ToUtf8(base.Target("All")));
    base.Rules({{"*.pdf", "", base.Target("Pdf"), 0}, {"", "", base.Target("All"), 0}});
  }
  static void UseImap(const ScratchBase &base, int port, int security, const std::string &fingerprint) {
    mv::IniFile ini(mv::MailIniPath(base.Base()));
    ini.WriteString("Check", "Protocol", "imap");
    ini.WriteString("Imap", "ServerName", "127.0.0.1");
    ini.WriteInteger("Imap", "ServerPort", port);
    ini.WriteString("Imap", "ServerUser", DovecotServer::User);
    ini.WriteString("Imap", "ServerPassword", DovecotServer::Password);
    ini.WriteInteger("Imap", "Security", security);
    ini.WriteString("Imap", "Fingerprint", fingerprint);
  }
};

TEST_F(CourierImap, FilesAsOverPop3AndMovesTheHandledMailToTheDoneFolder) {
  if (!TestCertificates::Available())
    GTEST_SKIP() << "openssl is not installed";
  const std::vector<std::string> mailbox = MailTexts(OfficeMailbox());
  DovecotServer pop3Server(mailbox);
  ScratchBase overPop3;
  Prepare(overPop3);
  overPop3.Account(pop3Server.Port(), true);
  ASSERT_EQ(RunCheck(overPop3.Base()).status, 0);
  const auto expected = Outcome(overPop3);
  ASSERT_EQ(expected.size(), 22u); // 11 files, 11 rows

  TestCertificates certificates;
  const struct {
    const char *name;
    bool tls;
    const char *capability; // what the server offers, when not its own
  } servers[] = {
      {"plain IMAP", false, ""},
      {"IMAPS with a pinned certificate", true, ""},
      {"no MOVE: COPY, STORE and UID EXPUNGE", false, "IMAP4rev1 LITERAL+ SASL-IR IDLE UIDPLUS"},
      {"neither MOVE nor UIDPLUS: COPY, STORE and EXPUNGE", false, "IMAP4rev1 LITERAL+ SASL-IR IDLE"},
  };
  for (const auto &[name, tls, capability] : servers) {
    SCOPED_TRACE(name);
    DovecotServer server(mailbox, certificates, capability);
    ScratchBase base;
    Prepare(base);
    base.Account(1, true); // the POP3 account is not the one polled
    UseImap(base, tls ? server.ImapTLSPort() : server.ImapPort(), tls ? 1 : 0,
            tls ? certificates.Fingerprint : "");
    const CheckRun first = RunCheck(base.Base());
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Outcome(base), expected);
    EXPECT_EQ(server.StoredMessageCount(kDoneFolderOnWire), 6);
    EXPECT_EQ(server.StoredMessageCount(""), 0);
    EXPECT_EQ(base.Files(base.Dirs.DeleteDir).size(), 6u);

    const CheckRun second = RunCheck(base.Base());
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Outcome(base), expected);
    EXPECT_EQ(server.StoredMessageCount(kDoneFolderOnWire), 6);
  }
}

// Moving into the folder read would give every handled message a new UID,
// and with it a download and a move at every check.
TEST_F(CourierImap, ADoneFolderThatIsTheFolderReadLeavesTheHandledMailWhereItIs) {
  DovecotServer server(MailTexts({{"First", {{"first.pdf", RandomBytes(30000, 1), "Pdf"}}}}));
  CountingLink link(server.ImapPort());
  ScratchBase base;
  Prepare(base);
  base.Account(1, true);
  UseImap(base, link.Port(), 0, "");
  mv::IniFile(mv::MailIniPath(base.Base())).WriteString("Imap", "DoneFolder", "inbox");
  for (int check = 1; check <= 2; ++check) {
    SCOPED_TRACE(check);
    const CheckRun run = RunCheck(base.Base());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(server.StoredMessageCount(""), 1);
    EXPECT_EQ(base.Files(base.Target("Pdf")), std::vector<std::string>{"first.pdf"});
  }
  link.TakeReceived(); // both checks
  ASSERT_EQ(RunCheck(base.Base()).status, 0);
  EXPECT_LT(link.TakeReceived(), 2000); // no message text: nothing came back as new
}

TEST_F(CourierImap, WithLoopANewMessageIsFiledAsSoonAsTheServerAnnouncesIt) {
  DovecotServer server(MailTexts({{"First", {{"first.pdf", RandomBytes(3000, 1), "Pdf"}}}}));
  ScratchBase base;
  Prepare(base);
  base.Account(1, false);
  UseImap(base, server.ImapPort(), 0, "");
  mv::IniFile(mv::FilePathIniPath(base.Base())).WriteInteger("Interval", "INT", 300);
  const std::string dir = mv::Win1251ToUtf8(base.Base());
  const pid_t courier = fork();
  if (courier == 0) {
    execl(kCli.c_str(), kCli.c_str(), "check", "--loop", "--base", dir.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  const auto filed = [&](const char *name) { return std::filesystem::exists(dir + "Pdf/" + name); };
  const auto waitFor = [&](const char *name, std::chrono::milliseconds limit) {
    for (const auto until = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < until;)
      if (filed(name))
        return true;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return filed(name);
  };
  EXPECT_TRUE(waitFor("first.pdf", std::chrono::seconds(30)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the courier is back in IDLE
  server.Deliver(MailTexts({{"Second", {{"second.pdf", RandomBytes(3000, 2), "Pdf"}}}}).front());
  EXPECT_TRUE(waitFor("second.pdf", std::chrono::seconds(3)));
  kill(courier, SIGTERM);
  int status = 0;
  waitpid(courier, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(CourierImap, TheWatcherAnnouncesNewMailAndItsReturnAfterADroppedConnection) {
  DovecotServer server(MailTexts({{"First", {{"first.pdf", RandomBytes(3000, 1), "Pdf"}}}}));
  CountingLink link(server.ImapPort());
  ImapSettings settings;
  settings.Host = "127.0.0.1";
  settings.Port = link.Port();
  settings.User = DovecotServer::User;
  settings.Password = DovecotServer::Password;
  std::atomic<int> announced{0};
  const auto eventually = [](const std::function<bool()> &done) {
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !done() && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
  };
  {
    mv::NewMailWatcher watcher(
        settings, [&announced] { ++announced; }, std::chrono::milliseconds(100));
    ASSERT_TRUE(eventually([&] { return watcher.Watching(); }));
    EXPECT_EQ(announced, 0); // the mail already there is the first check's
    for (int delivery = 1; delivery <= 2; ++delivery) {
      server.Deliver(MailTexts({{"More", {{"more.pdf", RandomBytes(500, delivery), "Pdf"}}}}).front());
      EXPECT_TRUE(eventually([&] { return announced == delivery; })) << delivery;
    }
    // Mail may come while the connection is down: the return says so.
    link.Cut();
    EXPECT_TRUE(eventually([&] { return announced == 3; }));
    EXPECT_TRUE(eventually([&] { return watcher.Watching(); }));
  }
  settings.Password = "wrong";
  {
    mv::NewMailWatcher refused(
        settings, [&announced] { ++announced; }, std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // a few refusals
    EXPECT_FALSE(refused.Watching());
  }
  EXPECT_EQ(announced, 3);
}

} // namespace
