// Routing of staged files: rule order and matching, the push-aside of older
// files, second files of one name, earlier filings recognised (also for
// long names), rules without a directory, and unsafe names.
#include "DeskTestKit.h"
#include "config/RoutingRules.h"
#include "desk/FilingError.h"
#include "desk/Router.h"
#include "mime/IdDateTime.h"
#include "platform/FileSystem.h"
#include "records/ProtocolAudit.h"
#include "records/mData.h"

#include <gtest/gtest.h>

namespace {
using namespace desktest;
using Files = std::vector<std::string>;

struct RouterFixture : ::testing::Test {
  ScratchBase base;
  TdmMail data{base.Base()};
  mv::Router router{base.Dirs, data.Protocol};
  TIdMessage message;

  void StartMessage(const std::string &from, double date = 46000.5) {
    message.ResetMessage();
    message.From.SetText(from);
    message.Subject = "Subject";
    message.Date = date;
    router.BeginMessage(message);
  }
  // Stages a file in TempDir and routes it; true when it was filed.
  bool Route(const std::string &name, const std::string &bytes = "x") {
    WriteBytes(mv::Win1251ToUtf8(base.Dirs.TempDir + name), bytes);
    const bool filed = router.RouteFile(base.Dirs.TempDir + name);
    mv::DeleteFileAt(base.Dirs.TempDir + name);
    return filed;
  }
  Files In(const char *dir) { return base.Files(base.Target(dir)); }
  int Rows() {
    data.Protocol.Open();
    return data.Protocol.RecordCount();
  }
};

TEST_F(RouterFixture, RulesMatchBySenderAndMaskAndTheFirstMatchWins) {
  base.Rules({{"*.PDF", "*@bank.example", base.Target("Bank"), 0},
              {"", "", "", 0}, // no directory: passed over
              {"*.pdf", "", base.Target("Pdf"), 0},
              {"", "", base.Target("All"), 0}});
  struct Case {
    const char *from, *name, *dir;
  } cases[] = {
      {"Boss <boss@bank.example>", "report.pdf", "Bank"}, // only the bracketed address is tested
      {"BOSS@BANK.EXAMPLE", "capital.pdf", "Pdf"},        // address masks keep letter case
      {"clerk@other.example", "other.pdf", "Pdf"},
      {"clerk@other.example", "sheet.xls", "All"},
  };
  for (const Case &c : cases) {
    StartMessage(c.from);
    EXPECT_TRUE(Route(c.name)) << c.name;
    EXPECT_TRUE(mv::FileExists(base.Target(c.dir) + c.name)) << c.name << " in " << c.dir;
    EXPECT_TRUE(router.MessageRouted);
  }
  EXPECT_EQ(In("Bank"), Files{"report.pdf"});
  EXPECT_EQ(In("Pdf"), (Files{"capital.pdf", "other.pdf"}));
  EXPECT_EQ(In("All"), Files{"sheet.xls"});
}

TEST(RuleChoice, TheFirstRuleWithADirectoryWhoseMasksAdmitTheFileDecides) {
  const std::vector<RoutingRule> rules = {{"*.PDF", "*@bank.example", "/bank/", 1},
                                          {"", "", "", 2}, // no directory
                                          {"report?.pdf", "", "/reports/", 3},
                                          {"*.pdf", "", "/pdf/", 4},
                                          {"*.xls", "boss@*", "/boss/", 5}};
  const struct {
    const char *name, *sender;
    int rule; // 0: none
  } cases[] = {
      {"a.pdf", "x@bank.example", 1},
      {"A.Pdf", "x@bank.example", 1}, // file masks ignore letter case
      {"a.pdf", "X@BANK.EXAMPLE", 4}, // address masks do not
      {"report1.pdf", "x@other.example", 3},
      {"report12.pdf", "x@other.example", 4},
      {"s.xls", "boss@firm.example", 5},
      {"s.xls", "clerk@firm.example", 0},
      {"s.doc", "", 0},
  };
  for (const auto &c : cases) {
    const std::optional<RoutingRule> chosen = mv::ChooseRule(rules, c.name, c.sender);
    EXPECT_EQ(chosen ? chosen->Number : 0, c.rule) << c.name << " from " << c.sender;
  }
  EXPECT_FALSE(mv::ChooseRule({}, "a.pdf", "x@bank.example"));
}

// Each pushed-aside file takes its rows along, so every row names its own
// document: two "скан.pdf" in one message, a third from another message.
TEST_F(RouterFixture, OlderFilesArePushedAsideWithTheirRowsAndSecondFilesOfANameShiftTheDate) {
  base.Rules({{"", "", base.Target("Docs"), 0}});
  const std::string scan = W("скан.pdf");
  StartMessage("a@example.org", 46000.25);
  EXPECT_TRUE(Route(scan, "first"));
  EXPECT_TRUE(Route(scan, "second")); // the same message: a later time
  EXPECT_EQ(router.DateShiftCount, 1);
  EXPECT_DOUBLE_EQ(message.Date, 46000.25 + mv::Router::kDateShift);
  StartMessage("b@example.org", 46001.0); // another message with a file of that name
  EXPECT_TRUE(Route(scan, "third"));
  EXPECT_EQ(In("Docs"), (Files{"C1_скан.pdf", "C2_скан.pdf", "скан.pdf"}));
  data.Protocol.Open();
  ASSERT_EQ(data.Protocol.RecordCount(), 3);
  for (data.Protocol.First(); !data.Protocol.Eof(); data.Protocol.Next()) {
    const ProtocolRecord &row = data.Protocol.Current();
    const std::string bytes = row.FFrom == "b@example.org" ? "third"
                              : row.FTime == 6 * 3600      ? "first"
                                                           : "second";
    EXPECT_EQ(ReadBytes(mv::Win1251ToUtf8(row.FDir)), bytes) << mv::Win1251ToUtf8(row.FDir);
    EXPECT_EQ(row.FName, scan);
  }
}

TEST_F(RouterFixture, AFileFiledByAnEarlierDownloadEndsItsRoutingThere) {
  base.Rules({{"*.txt", "", base.Target("First"), 0}, {"", "", base.Target("Second"), 0}});
  const std::string longName = std::string(120, 'n') + ".txt"; // longer than the old 50-character field
  for (int download = 1; download <= 3; ++download) {
    StartMessage("a@example.org");
    const bool filed = Route("a.txt") | Route(longName);
    EXPECT_EQ(filed, download == 1) << "download " << download;
    EXPECT_EQ(router.MessageRouted, download == 1);
    EXPECT_EQ(router.FiledEarlier, download > 1);
  }
  EXPECT_EQ(In("First"), (Files{"a.txt", longName}));
  EXPECT_TRUE(In("Second").empty()); // no later rule files a recognised file again
  EXPECT_EQ(Rows(), 2);
}

TEST(RouterNames, UnsafeNamesAreRecognisedAndFiledFilesAreNoPrograms) {
  ScratchBase base;
  const std::string path = base.Dirs.TempDir + "run.sh";
  WriteBytes(mv::Win1251ToUtf8(path), "#!/bin/sh\n");
  std::filesystem::permissions(mv::Win1251ToUtf8(path), std::filesystem::perms(0755));
  EXPECT_TRUE(mv::RemoveExecuteBits(path));
  EXPECT_EQ(std::filesystem::status(mv::Win1251ToUtf8(path)).permissions(), std::filesystem::perms(0644));
  for (const char *name : {"", ".", "..", " . ", "a/b.txt", "a\\b.txt", "what?.txt", "hey!.txt"})
    EXPECT_TRUE(mv::IsUnsafeFileName(name)) << '"' << name << '"';
  for (const char *name : {"a.txt", ".profile", "..a", "report 2026.pdf"})
    EXPECT_FALSE(mv::IsUnsafeFileName(name)) << '"' << name << '"';
}

} // namespace

namespace {

// Filing by content: a message routed again (its marks lost, a run killed
// before its rows were written) leaves neither a second copy nor a second
// row, and a missing row is written; identical files of one message are
// filed once, different ones of one name keep both.
TEST_F(RouterFixture, FilingIsRecognisedByContentAndMissingRowsAreWritten) {
  base.Rules({{"", "", base.Target("Docs"), 0}});
  const std::vector<std::pair<std::string, std::string>> files = {
      {"scan.pdf", "first"}, {"scan.pdf", "second"}, {"scan.pdf", "first"}, {"note.txt", "n"}};
  auto routeAll = [&] {
    StartMessage("a@example.org", 46000.25);
    int filed = 0;
    for (const auto &[name, bytes] : files)
      filed += Route(name, bytes);
    return filed;
  };
  EXPECT_EQ(routeAll(), 3);
  const Files expected{"C1_scan.pdf", "note.txt", "scan.pdf"};
  EXPECT_EQ(In("Docs"), expected);
  EXPECT_EQ(Rows(), 3);

  // Downloaded again: all recognised, nothing new.
  EXPECT_EQ(routeAll(), 0);
  EXPECT_TRUE(router.FiledEarlier);
  EXPECT_FALSE(router.MessageRouted);
  EXPECT_EQ(In("Docs"), expected);
  EXPECT_EQ(Rows(), 3);

  // The rows were lost (a run stopped between the moves and the rows): each
  // file gets its row back, under the name it has now.
  data.Protocol.Open();
  while (data.Protocol.RecordCount() > 0) {
    data.Protocol.First();
    data.Protocol.Delete();
  }
  data.Protocol.Close();
  EXPECT_EQ(routeAll(), 0);
  EXPECT_EQ(In("Docs"), expected);
  data.Protocol.Open();
  std::vector<std::string> dirs;
  for (data.Protocol.First(); !data.Protocol.Eof(); data.Protocol.Next())
    dirs.push_back(mv::FileNamePart(data.Protocol.Current().FDir));
  std::sort(dirs.begin(), dirs.end());
  EXPECT_EQ(dirs, expected);
}

// The first matching rule decides: a file it cannot take is an error naming
// the target and the reason, and no later rule files it instead.
TEST_F(RouterFixture, AFailureOfTheFirstMatchingRuleIsAnErrorNotAFallThrough) {
  const std::string blocker = base.Base() + "blocker";
  WriteBytes(mv::Win1251ToUtf8(blocker), "a file where a directory should be");
  base.Rules({{"*.pdf", "", blocker + "/pdf/", 0}, {"", "", base.Target("All"), 0}});
  StartMessage("a@example.org");
  const std::string staged = base.Dirs.TempDir + "a.pdf";
  WriteBytes(mv::Win1251ToUtf8(staged), "%PDF");
  try {
    router.RouteFile(staged);
    ADD_FAILURE() << "no error";
  } catch (const mv::EFilingError &e) {
    EXPECT_NE(std::string(e.what()).find(blocker + "/pdf/"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(W("каталог не найден")), std::string::npos) << e.what();
  }
  EXPECT_TRUE(mv::FileExists(staged)); // left for the message's failure handling
  EXPECT_TRUE(In("All").empty());
  EXPECT_FALSE(router.MessageRouted);
  EXPECT_EQ(Rows(), 0);
}

} // namespace

namespace {

// The audit trail: each filed file's size, SHA-256, Message-ID and rule,
// exported as CSV and checked against the files later.
TEST_F(RouterFixture, TheProtocolKeepsAnAuditTrailThatIsExportedAndVerified) {
  base.Rules({{"*.pdf", "", base.Target("Pdf"), 0}, {"", "", base.Target("All"), 0}});
  StartMessage("a@example.org");
  message.MessageId = "<id-1@example.org>";
  router.Mailbox = "pop3://docs@mail.example:110";
  ASSERT_TRUE(Route("a.pdf", "abc"));
  ASSERT_TRUE(Route(W("счёт; \"итог\".txt"), "second"));
  data.Protocol.Open();
  const std::string csv = mv::ProtocolCsv(data.Protocol);
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u); // a byte order mark first
  // SHA-256 of "abc"; the second rule; the name with ';' and '"' quoted.
  EXPECT_NE(csv.find(";3;ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad;<id-1@example.org>;"
                     "pop3://docs@mail.example:110;1\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\"счёт; \"\"итог\"\".txt\""), std::string::npos) << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);

  EXPECT_TRUE(mv::VerifyProtocolFiles(data.Protocol).Findings.empty());
  WriteBytes(mv::Win1251ToUtf8(base.Target("Pdf")) + "a.pdf", "abd"); // same size, other bytes
  mv::DeleteFileAt(base.Target("All") + W("счёт; \"итог\".txt"));
  const mv::AuditResult audit = mv::VerifyProtocolFiles(data.Protocol);
  ASSERT_EQ(audit.Findings.size(), 2u);
  EXPECT_EQ(audit.Checked, 2);
  for (const mv::AuditFinding &finding : audit.Findings)
    EXPECT_EQ(finding.What, mv::FileNamePart(finding.Path) == "a.pdf" ? mv::AuditFinding::Changed
                                                                      : mv::AuditFinding::Missing);
}

} // namespace
