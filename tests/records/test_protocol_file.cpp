// The protocol as a plain SQLite file: stock clients (Python's sqlite3 and
// the sqlite3 shell) can write, check, compact, dump and restore it, and a
// file written before the sort keys were stored is brought to them in place
// on its first open, rows kept, with the sender order still blind to case.
#include "platform/CodePage.h"
#include "records/mData.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

namespace {

std::string W(const std::string &utf8) {
  return mv::Utf8ToWin1251(utf8);
}

int ShellStatus(const std::string &command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> SendersInOrder(TdmMail &data) {
  ProtocolTable &table = data.Protocol;
  table.SetIndexName("T1ByFRom");
  std::vector<std::string> senders;
  for (table.First(); !table.Eof(); table.Next())
    senders.push_back(mv::Win1251ToUtf8(table.Current().FFrom));
  return senders;
}

TEST(ProtocolFile, StockClientsWriteCheckCompactAndRestoreIt) {
  if (ShellStatus("command -v sqlite3 >/dev/null && command -v python3 >/dev/null") != 0)
    GTEST_SKIP() << "needs the sqlite3 shell and python3";
  mvtest::ScratchDir dir;
  const std::string db = dir.Utf8Path() + "Protocol/Protocol.db";
  {
    TdmMail data(dir.Win1251Path());
    ProtocolTable &table = data.Protocol;
    table.Insert();
    table.SetFieldDate("FDate", 46000);
    table.SetFieldTime("FTime", 3600);
    table.SetFieldString("FName", W("скан.pdf"));
    table.SetFieldString("FFrom", W("Бухгалтерия@corp.example"));
    table.Post();
  }
  const std::string python =
      "python3 -c \"import sqlite3; c = sqlite3.connect('" + db +
      "'); c.execute(\\\"INSERT INTO Protocol(FDate, FTime, FName, FFrom) VALUES(46001, 7200, "
      "'report.xls', 'бухгалтерия@corp.example')\\\"); c.commit()\"";
  ASSERT_EQ(ShellStatus(python), 0);
  const std::string shell = "sqlite3 -batch " + db;
  EXPECT_EQ(ShellStatus(shell +
                        " \"INSERT INTO Protocol(FDate, FTime, FName, FFrom) VALUES(46002, 0, 'a.txt', "
                        "'Z@corp.example'); REINDEX; VACUUM;\""),
            0);
  mvtest::WriteBytes(dir.Utf8Path() + "check.sh",
                     "sqlite3 -batch " + db + " 'PRAGMA integrity_check' | grep -qx ok && sqlite3 -batch " +
                         db + " .dump > " + dir.Utf8Path() + "dump.sql && sqlite3 -batch " + dir.Utf8Path() +
                         "restored.db < " + dir.Utf8Path() + "dump.sql && cp " + dir.Utf8Path() +
                         "restored.db " + db);
  ASSERT_EQ(ShellStatus("sh " + dir.Utf8Path() + "check.sh"), 0);

  // The rows the other tools wrote have no sort keys: the next start gives
  // them theirs, and both spellings of the department sort together.
  TdmMail data(dir.Win1251Path());
  ASSERT_EQ(data.StartupError(), "");
  EXPECT_EQ(data.Protocol.RecordCount(), 3);
  EXPECT_EQ(SendersInOrder(data), (std::vector<std::string>{"Z@corp.example", "Бухгалтерия@corp.example",
                                                            "бухгалтерия@corp.example"}));
  data.Protocol.SetIndexName("T1ByFName");
  EXPECT_TRUE(data.Protocol.FindKey({std::int64_t{46001}, std::int64_t{7200}, W("REPORT.XLS")}));
}

TEST(ProtocolFile, AFileOfTheOldSchemaIsMigratedInPlaceWithItsRows) {
  mvtest::ScratchDir dir;
  const std::string path = dir.Utf8Path() + "Protocol/Protocol.db";
  std::filesystem::create_directories(dir.Utf8Path() + "Protocol");
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The old indexes named an application-defined collation.
  sqlite3_create_collation(db, "MV1251NOCASE", SQLITE_UTF8, nullptr,
                           [](void *, int n1, const void *a, int n2, const void *b) {
                             return std::string(static_cast<const char *>(a), n1)
                                 .compare(std::string(static_cast<const char *>(b), n2));
                           });
  ASSERT_EQ(sqlite3_exec(
                db,
                "CREATE TABLE Protocol(FDate INTEGER NOT NULL, FTime INTEGER NOT NULL, FName TEXT NOT NULL,"
                "FInc INTEGER PRIMARY KEY AUTOINCREMENT, FDir TEXT, FFrom TEXT, FTema TEXT, FComment TEXT);"
                "CREATE UNIQUE INDEX ProtocolPrimary ON Protocol(FDate, FTime, FName, FInc);"
                "CREATE INDEX T1ByFName ON Protocol(FDate, FTime, FName COLLATE MV1251NOCASE);"
                "CREATE INDEX T1ByFRom ON Protocol(FFrom COLLATE MV1251NOCASE, FDate, FTime);"
                "INSERT INTO Protocol(FDate, FTime, FName, FFrom) VALUES(46000, 1, 'b.pdf', 'ёлка@x.ru');"
                "INSERT INTO Protocol(FDate, FTime, FName, FFrom) VALUES(46000, 2, 'a.pdf', 'Ёлка@x.ru');"
                "INSERT INTO Protocol(FDate, FTime, FName, FFrom) VALUES(46000, 3, 'c.pdf', 'Андрей@x.ru');",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  {
    TdmMail data(dir.Win1251Path());
    ASSERT_EQ(data.StartupError(), "");
    EXPECT_EQ(data.Protocol.RecordCount(), 3);
    // Ё (0xA8) comes before А (0xC0) in the letters' code page, whatever the case.
    EXPECT_EQ(SendersInOrder(data), (std::vector<std::string>{"ёлка@x.ru", "Ёлка@x.ru", "Андрей@x.ru"}));
  }
  // Nothing of the schema needs the program any more.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "INSERT INTO Protocol(FDate, FTime, FName) VALUES(1, 1, 'x'); REINDEX; VACUUM;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

} // namespace

namespace {

// A start stopped while it created the table (by an earlier version, which
// created it in place) left an empty file: the next start makes the table anew.
TEST(ProtocolFile, AnEmptyFileLeftByAStoppedStartIsMadeAnew) {
  mvtest::ScratchDir dir;
  std::filesystem::create_directories(dir.Utf8Path() + "Protocol");
  mvtest::WriteBytes(dir.Utf8Path() + "Protocol/Protocol.db", "");
  TdmMail data(dir.Win1251Path());
  EXPECT_EQ(data.StartupError(), "");
  EXPECT_TRUE(data.Protocol.Active());
  EXPECT_EQ(data.Protocol.RecordCount(), 0);
}

} // namespace
