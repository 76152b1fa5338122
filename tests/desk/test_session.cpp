// The courier's session across cycles, in process: a session the server has
// dropped is replaced quietly, a message that keeps failing is listed once
// per run, and a message whose files were filed by an earlier download is
// removed when removal is switched on later.
#include "DeskTestKit.h"
#include "RealServers.h"
#include "ScriptedPeer.h"
#include "desk/Courier.h"
#include "records/mData.h"
#include "tests/net/PumpCounter.h"

#include <gtest/gtest.h>

namespace {
using namespace desktest;

struct SilentObserver : mv::CourierObserver {
  void ShowStatus(const std::string &text) override { status = text; }
  std::string StatusText() const override { return status; }
  void ClearMessageRows() override { rows = 0; }
  void AddMessageRow(const mv::MessageRow &) override { ++rows; }
  std::string status;
  int rows = 0;
};

struct CourierFixture : ::testing::Test {
  ScratchBase base;
  TdmMail data{base.Base()};
  SilentObserver observer;
  mv::Courier courier{base.Dirs, data.Protocol, observer};

  void Account(int port) {
    courier.Settings.PopHost = "127.0.0.1";
    courier.Settings.PopPort = port;
    courier.Settings.PopUser = "test";
    courier.Settings.PopPassword = "secret";
  }
};

void EmptyMailboxSession(ScriptedPeer &peer) {
  peer.Line("+OK ready").Reply("+OK").Reply("+OK").Reply("+OK 0 0").Reply("+OK").Line(".").Reply("-ERR");
}

TEST_F(CourierFixture, ACourierGivenThePumpServesItInItsSessionAndWhileItUnpacks) {
  PumpCounter pump;
  mv::Courier pumped{base.Dirs, data.Protocol, observer, &pump.AntiFreeze};
  ScriptedPeer peer;
  EmptyMailboxSession(peer);
  peer.Reply("+OK bye");
  peer.Start();
  Account(peer.Port());
  pumped.Settings = courier.Settings;
  ASSERT_TRUE(pumped.CheckMailExecute());
  EXPECT_TRUE(pumped.QuitExecute());
  EXPECT_GT(pump.Calls, 0);

  // Enough text for many blocks of inflated output.
  std::string text;
  for (int i = 0; i < 40000; ++i)
    text += "line " + std::to_string(i) + "\n";
  const std::string temp = mv::Win1251ToUtf8(base.Dirs.TempDir);
  WriteBytes(temp + "lines.txt", text);
  ASSERT_EQ(Shell("cd " + temp + " && zip -q lines.zip lines.txt && rm lines.txt"), 0);
  TIdMessage message;
  pumped.Routing.BeginMessage(message);
  pump.Calls = 0;
  EXPECT_EQ(pumped.Unpacking.UnpackAndRoute(base.Dirs.TempDir + "lines.zip", false), "");
  EXPECT_GT(pump.Calls, 0);
}

TEST_F(CourierFixture, ASessionTheServerDroppedIsReplacedQuietly) {
  ScriptedPeer dropped, fresh;
  EmptyMailboxSession(dropped);
  dropped.Reset(); // the server's autologout while the session sat idle
  EmptyMailboxSession(fresh);
  fresh.Reply("+OK bye"); // the QUIT is answered, and the courier waits for that
  dropped.Start();
  fresh.Start();
  Account(dropped.Port());
  ASSERT_TRUE(courier.CheckMailExecute());
  dropped.Transcript();
  Account(fresh.Port());
  EXPECT_NO_THROW(courier.CheckMailExecute());
  EXPECT_EQ(observer.status, W("Нет сообщений на сервере"));
  courier.QuitExecute();
  const std::vector<std::string> lines = fresh.Transcript();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "USER test");
}

TEST_F(CourierFixture, AFailingMessageIsListedOncePerRunAndMarksSurviveToTheNextCycle) {
  if (!DovecotServer::Available())
    GTEST_SKIP() << "dovecot is not installed";
  const char *date = "Tue, 01 Dec 2026 10:00:00 +0000";
  DovecotServer server(
      {Message("a@example.org", "Filed", date, {{"a.txt", "a"}}),
       "From: b@example.org\r\nSubject: Broken\r\nX-Long: " + std::string(20000, 'x') + "\r\n\r\nb\r\n"});
  base.Rules({{"", "", base.Target("Docs"), 0}});
  Account(server.Port());

  // Removal off: the file is filed, nothing leaves the server.
  ASSERT_TRUE(courier.CheckMailExecute());
  EXPECT_EQ(courier.FailedCount, 1);
  ASSERT_EQ(courier.Failures.size(), 1u);
  EXPECT_EQ(courier.Failures[0].Number, 2);
  // Its header could not be read, yet it has its row: row k is message k + 1.
  EXPECT_EQ(observer.rows, 2);
  EXPECT_EQ(courier.RowCount(), 2);
  EXPECT_EQ(base.Files(base.Target("Docs")), std::vector<std::string>{"a.txt"});

  // Removal switched on: the file is recognised as filed, and the message
  // still counts as routed, so it is copied and marked; the broken one is
  // not listed again.
  courier.DeleteRouted = true;
  ASSERT_TRUE(courier.CheckMailExecute());
  EXPECT_EQ(courier.FailedCount, 1);
  EXPECT_TRUE(courier.Failures.empty());
  EXPECT_EQ(base.Files(base.Dirs.DeleteDir), std::vector<std::string>{"DMsg.eml"});
  EXPECT_EQ(base.Files(base.Target("Docs")), std::vector<std::string>{"a.txt"});
  // The next cycle's QUIT commits the mark.
  ASSERT_TRUE(courier.CheckMailExecute());
  EXPECT_EQ(courier.MessageCount, 1);
  courier.QuitExecute();
  EXPECT_TRUE(StoredCountBecomes(server, 1));
}

TEST_F(CourierFixture, AttachmentsOfAForwardedMessageAreFiledAsTheOuterMessages) {
  if (!DovecotServer::Available())
    GTEST_SKIP() << "dovecot is not installed";
  const char *date = "Tue, 01 Dec 2026 10:00:00 +0000";
  const std::string inner = Message("bank@bank.example", "Statement", date, {{"statement.pdf", "%PDF"}});
  const std::string outer =
      "From: Boss <boss@office.example>\r\nSubject: Fwd: Statement\r\nDate: " + std::string(date) +
      "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"out\"\r\n\r\n"
      "--out\r\nContent-Type: text/plain\r\n\r\nSee the forwarded mail.\r\n"
      "--out\r\nContent-Type: message/rfc822; name=\"fwd.eml\"\r\n"
      "Content-Disposition: attachment; filename=\"fwd.eml\"\r\n\r\n" +
      inner + "--out--\r\n";
  DovecotServer server({outer});
  base.Rules({{"", "", base.Target("Docs"), 0}});
  Account(server.Port());
  ASSERT_TRUE(courier.CheckMailExecute());
  EXPECT_EQ(base.Files(base.Target("Docs")), (std::vector<std::string>{"fwd.eml", "statement.pdf"}));
  data.Protocol.Open();
  data.Protocol.First();
  ASSERT_EQ(data.Protocol.RecordCount(), 2);
  for (; !data.Protocol.Eof(); data.Protocol.Next()) {
    EXPECT_EQ(data.Protocol.Current().FFrom, "boss@office.example");
    EXPECT_EQ(data.Protocol.Current().FTema, "Fwd: Statement");
  }
}

} // namespace

namespace {

// What a cycle wrote (the filed file, the kept copy, the protocol) is flushed
// to disk before the QUIT that lets the server delete the message; when the
// flush fails, no QUIT is sent and the message stays.
TEST(CourierDurability, WhatACycleWroteIsFlushedBeforeTheQuitThatDeletesItsMail) {
  const std::string message =
      Message("a@example.org", "Doc", "Tue, 01 Dec 2026 10:00:00 +0000", {{"doc.pdf", "%PDF-1.4"}});
  for (const bool flushFails : {false, true}) {
    SCOPED_TRACE(flushFails ? "the flush fails" : "the flush succeeds");
    ScratchBase base;
    TdmMail data(base.Base());
    SilentObserver observer;
    mv::Courier courier(base.Dirs, data.Protocol, observer);
    base.Rules({{"", "", base.Target("Docs"), 0}});
    ScriptedPeer peer;
    peer.Line("+OK ready").Reply("+OK").Reply("+OK").Reply("+OK 1 400").Reply("+OK").Line("1 400").Line(".");
    peer.Reply("-ERR"); // no UIDL
    peer.Reply("+OK").Send(message.substr(0, message.find("\r\n\r\n") + 4)).Line(".");
    peer.Reply("+OK 1 400").Reply("+OK").Send(message).Line(".").Reply("+OK marked").Reply("+OK bye");
    peer.Start();
    courier.Settings.PopHost = "127.0.0.1";
    courier.Settings.PopPort = peer.Port();
    courier.Settings.PopUser = "test";
    courier.Settings.PopPassword = "secret";
    courier.DeleteRouted = true;
    std::vector<std::string> onDiskWhenFlushed;
    courier.Written.SyncFileSystem = [&](int) {
      onDiskWhenFlushed = base.Files(base.Target("Docs"));
      return flushFails ? EIO : 0;
    };
    ASSERT_TRUE(courier.CheckMailExecute());
    if (flushFails)
      EXPECT_THROW(courier.QuitExecute(), EInOutError);
    else
      EXPECT_TRUE(courier.QuitExecute());
    const std::vector<std::string> sent = peer.Transcript();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "DELE 1"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "QUIT"), flushFails ? 0 : 1);
    EXPECT_EQ(onDiskWhenFlushed, std::vector<std::string>{"doc.pdf"});
  }
}

} // namespace
