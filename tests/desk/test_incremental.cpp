// A poll costs what the new mail costs: against a real dovecot, seen through
// a proxy that counts what the server sends, a message handled once is not
// downloaded again; the state kept for that can be lost without a document
// being filed twice or dropped.
#include "CountingLink.h"
#include "DeskTestKit.h"
#include "FaultBench.h"
#include "RealServers.h"
#include "desk/Courier.h"
#include "platform/IniFile.h"
#include "records/mData.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
using namespace desktest;
using Files = std::vector<std::string>;

constexpr std::size_t kDocSize = 40000; // about 54 KB on the wire in base64
constexpr long kDocOnWire = 54000;

std::string Letter(int k, std::size_t size = kDocSize) {
  const std::string n = std::to_string(k);
  return Message("clerk@bank.example", "Letter " + n, "Tue, 01 Dec 2026 10:00:00 +0000",
                 {{"doc" + n + ".pdf", RandomBytes(size, static_cast<unsigned>(k))}});
}

Files Docs(std::initializer_list<int> numbers) {
  Files names;
  for (int k : numbers)
    names.push_back("doc" + std::to_string(k) + ".pdf");
  std::sort(names.begin(), names.end());
  return names;
}

// A mailbox on dovecot behind a counting proxy, and a program directory
// whose one rule files every PDF into Docs/.
class Mailbox {
public:
  explicit Mailbox(const std::vector<std::string> &letters, CountingLink::Mode mode = CountingLink::Pass,
                   bool deleteRouted = false)
      : server(letters), link(server.Port(), mode) {
    base.Account(link.Port(), deleteRouted);
    base.Rules({{"*.pdf", "", base.Target("Docs"), 0}});
  }

  // One check; Received is what the server sent during it.
  CheckRun Check(const std::string &options = "") {
    link.TakeReceived();
    CheckRun run = RunCheck(base.Base(), options);
    Received = link.TakeReceived();
    return run;
  }
  Files Filed() const { return base.Files(base.Target("Docs")); }
  int Rows() const { return TdmMail(base.Base()).Protocol.RecordCount(); }
  std::string ProtocolFile() const { return mv::Win1251ToUtf8(base.Base()) + "Protocol/Protocol.db"; }
  void Sql(const std::string &statement) const {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(ProtocolFile().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  void MailIni(const char *key, int value) const {
    mv::IniFile(mv::MailIniPath(base.Base())).WriteInteger("Check", key, value);
  }

  DovecotServer server;
  CountingLink link;
  ScratchBase base;
  long Received = 0;
};

class IncrementalCheck : public ::testing::Test {
protected:
  void SetUp() override {
    if (!DovecotServer::Available())
      GTEST_SKIP() << "dovecot is not installed";
  }
};

TEST_F(IncrementalCheck, OnlyNewMailIsDownloadedAndAHandledMailboxCostsItsList) {
  Mailbox box({Letter(1), Letter(2), Letter(3)});
  ASSERT_EQ(box.Check().status, 0);
  EXPECT_EQ(box.Filed(), Docs({1, 2, 3}));
  EXPECT_GT(box.Received, 3 * kDocOnWire);

  box.server.Deliver(Letter(4));
  const CheckRun second = box.Check();
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(box.Filed(), Docs({1, 2, 3, 4}));
  EXPECT_GT(box.Received, kDocOnWire);
  EXPECT_LT(box.Received, kDocOnWire + 4000) << "the handled messages were downloaded again";
  // Their rows are listed all the same, from what was kept of them.
  EXPECT_NE(second.out.find("Сообщение 4 of 4"), std::string::npos);

  ASSERT_EQ(box.Check().status, 0);
  EXPECT_LT(box.Received, 1000);
  EXPECT_EQ(box.Rows(), 4);
  EXPECT_EQ(box.server.StoredMessageCount(), 4);
}

// Whatever becomes of the state, the files are found filed by their bytes:
// nothing twice, every row there, at the cost of one more download.
TEST_F(IncrementalCheck, AStateLostOrRefusedCostsADownloadNeverADocument) {
  const struct {
    const char *what;
    CountingLink::Mode mode;
    std::function<void(Mailbox &)> between;
  } cases[] = {
      {"the state tables dropped", CountingLink::Pass,
       [](Mailbox &box) { box.Sql("DROP TABLE MailMessages; DROP TABLE Mailboxes;"); }},
      {"the protocol file deleted", CountingLink::Pass,
       [](Mailbox &box) { std::filesystem::remove(box.ProtocolFile()); }},
      {"a server without UIDL", CountingLink::RefuseUidl, [](Mailbox &) {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Mailbox box({Letter(1), Letter(2), Letter(3)}, c.mode);
    ASSERT_EQ(box.Check().status, 0);
    c.between(box);
    const CheckRun again = box.Check();
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_GT(box.Received, 3 * kDocOnWire);
    EXPECT_EQ(box.Filed(), Docs({1, 2, 3}));
    EXPECT_EQ(box.Rows(), 3);
    EXPECT_EQ(again.out.find("не сообщает UIDL") != std::string::npos, c.mode == CountingLink::RefuseUidl);
  }
}

TEST_F(IncrementalCheck, OnlyNewAtTheFirstVisitLeavesTheOldMailUnfiled) {
  Mailbox box({Letter(1), Letter(2)});
  const CheckRun first = box.Check(" --only-new");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(box.Filed().empty());
  EXPECT_LT(box.Received, kDocOnWire); // headers only, for the rows
  box.server.Deliver(Letter(3));
  ASSERT_EQ(box.Check(" --only-new").status, 0); // asked at the first visit only
  EXPECT_EQ(box.Filed(), Docs({3}));
  EXPECT_EQ(box.server.StoredMessageCount(), 3);
}

// A message that keeps failing is tried at every check up to the limit, and
// then once a day, so that it neither costs every poll nor fills every
// report; the others go on.
TEST_F(IncrementalCheck, AMessageThatKeepsFailingIsTriedOnceADayAfterTheLimit) {
  const std::string broken =
      "From: x@example.org\r\nSubject: Broken\r\nX-Long: " + std::string(20000, 'x') + "\r\n\r\nbody\r\n";
  Mailbox box({broken, Letter(1)});
  for (int run = 1; run <= mv::Courier::kMaxTries; ++run) {
    const CheckRun failing = box.Check();
    EXPECT_EQ(failing.status, 3) << run;
    EXPECT_NE(failing.err.find("message 1"), std::string::npos) << run;
  }
  const CheckRun quiet = box.Check();
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_LT(box.Received, 1000);
  box.Sql("UPDATE MailMessages SET LastTry = LastTry - 1.01");
  EXPECT_EQ(box.Check().status, 3); // a day later
  EXPECT_EQ(box.Filed(), Docs({1}));
}

// A server that numbers its ids gives the id of a removed message to the
// next one: another size tells it is new. Taking it for the handled one
// would remove it unfiled.
TEST_F(IncrementalCheck, AReusedIdWithAnotherSizeIsANewMessage) {
  Mailbox box({Letter(1)}, CountingLink::NumberUidls, true);
  ASSERT_EQ(box.Check().status, 0);
  ASSERT_TRUE(StoredCountBecomes(box.server, 0));
  box.server.Deliver(Letter(2, kDocSize + 500));
  ASSERT_EQ(box.Check().status, 0);
  EXPECT_EQ(box.Filed(), Docs({1, 2}));
  EXPECT_EQ(box.base.Files(box.base.Dirs.DeleteDir), (Files{"C1_DMsg.eml", "DMsg.eml"}));
}

// "Leave on server N days" removes the filed messages first seen N days ago
// (their copies kept), and nothing else; a handled message still there
// while removal is on goes without a second download once its copy is kept.
TEST_F(IncrementalCheck, HandledMessagesLeaveTheServerWhenTheirTimeComes) {
  Mailbox box({Letter(1), Letter(2), Message("a@example.org", "No files", "", {})});
  box.MailIni("LeaveDays", 3);
  ASSERT_EQ(box.Check().status, 0);
  EXPECT_EQ(box.server.StoredMessageCount(), 3);
  box.Sql("UPDATE MailMessages SET FirstSeen = FirstSeen - 4 WHERE Caption IN ('Letter 1', 'No files')");
  ASSERT_EQ(box.Check().status, 0);
  EXPECT_LT(box.Received, kDocOnWire + 4000); // letter 1, once, for its copy
  EXPECT_TRUE(StoredCountBecomes(box.server, 2));
  EXPECT_EQ(box.base.Files(box.base.Dirs.DeleteDir), (Files{"DMsg.eml"}));

  box.MailIni("LeaveDays", 0);
  box.MailIni("Ch_Del", 1);
  box.Sql("UPDATE MailMessages SET Kept = 1"); // as when the marks of a removal were lost
  ASSERT_EQ(box.Check().status, 0);
  EXPECT_LT(box.Received, 1000);
  EXPECT_TRUE(StoredCountBecomes(box.server, 1)); // the message without files stays
  EXPECT_EQ(box.Filed(), Docs({1, 2}));
  EXPECT_EQ(box.Rows(), 2);
}

} // namespace
