/*
 * Tests the protocol table that TdmMail opens: creating and reopening its SQLite file, required
 * fields and length cuts, keyed lookup and the two orders that ignore letter case, name filters,
 * date ranges, cursor walking, edits, deletes and observers. Each TEST_F starts from an empty
 * table in the fixture's scratch directory, while the plain TESTs build their own TdmMail so they
 * can inspect files on disk. Rows go in through ProtocolTest::Add, so each one gets a subject, a
 * comment and a directory derived from its name. Some tests reopen the file with raw sqlite3 to
 * check the indexes and the UTF-8 text the table stored.
 */
#include "ProtocolFixture.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "records/mData.h"

#include "tests/support/ExpectError.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>

using mvtest::ExpectError;

namespace {
// A day number used as FDate; the tests add or subtract 1 to get neighbouring days.
const int kDay = 46000; // 9 December 2025

class ProtocolTest : public ProtocolFixture {
protected:
  // Inserts one row the way the routing step does.
  void Add(int day, int seconds, const std::string &name, const std::string &from = "a@example.org",
           const std::string &dirText = "/files/") {
    // FDir becomes dirText plus the name, so "/files/" and "a.txt" give "/files/a.txt". The
    // comment is the name followed by a fixed code-page suffix, which WalkingAndDisplayTexts
    // compares byte for byte.
    AddRow(day, seconds, name, from, dirText + name, "subject",
           name + " \xE8\xE7\xE2\xEB\xE5\xF7\xE5\xED \xE8\xE7 \xEF\xE8\xF1\xFC\xEC\xE0");
  }
};

// Builds texts longer than the field limits for the length-cut test.
std::string Repeat(char c, std::size_t n) {
  return std::string(n, c);
}
} // namespace

TEST(TdmMail, FirstStartCreatesDirectoryWithParentsAndTheTableWithItsIndexes) {
  mvtest::ScratchDir dir;
  // None of these directories exist yet, including the non-ASCII one, so the constructor has to
  // create every parent.
  const std::string base = dir.Win1251Path() + "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0/bin/"; // Программа/bin/
  {
    // Scoped so that TdmMail is destroyed and the file closed before raw sqlite3 reads it.
    TdmMail data(base);
    EXPECT_EQ(data.StartupError(), "");
    EXPECT_TRUE(data.Protocol.Active());
    EXPECT_EQ(data.Protocol.RecordCount(), 0);
    EXPECT_TRUE(mv::FileExists(base + "Protocol/Protocol.db"));
  }
  sqlite3 *db = nullptr;
  // ToDiskPath turns the code-page path into the form sqlite3_open_v2 expects. Opening read-only
  // keeps the check from changing the file.
  ASSERT_EQ(sqlite3_open_v2(mv::ToDiskPath(base + "Protocol/Protocol.db").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr),
            SQLITE_OK);
  sqlite3_stmt *stmt = nullptr;
  // Automatic indexes that SQLite makes for PRIMARY KEY or UNIQUE constraints have a null sql, so
  // this lists only the named indexes, sorted by name.
  sqlite3_prepare_v2(db,
                     "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name",
                     -1, &stmt, nullptr);
  std::vector<std::string> indexes;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    indexes.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  // The path index is made at the first open: routing looks rows up by path.
  EXPECT_EQ(indexes,
            (std::vector<std::string>{"ProtocolByFDir", "ProtocolPrimary", "T1ByFName", "T1ByFRom"}));
}

TEST(TdmMail, ExistingFileIsOpenedNotRecreated) {
  mvtest::ScratchDir dir;
  {
    TdmMail first(dir.Win1251Path());
    first.Protocol.Insert();
    first.Protocol.SetFieldDate("FDate", kDay);
    first.Protocol.SetFieldTime("FTime", 60);
    first.Protocol.SetFieldString("FName", "kept.pdf");
    first.Protocol.Post();
  }
  // At the end the log is carried into the file: a copy of the file alone
  // holds every row.
  mvtest::ScratchDir copy;
  mv::ForceDirectories(copy.Win1251Path() + "Protocol/");
  ASSERT_TRUE(mv::CopyFileTo(dir.Win1251Path() + "Protocol/Protocol.db",
                             copy.Win1251Path() + "Protocol/Protocol.db", true));
  EXPECT_EQ(TdmMail(copy.Win1251Path()).Protocol.RecordCount(), 1);
  // The original directory still holds the one row, so the start opened the file rather than
  // making a new empty table.
  TdmMail second(dir.Win1251Path());
  EXPECT_EQ(second.Protocol.RecordCount(), 1);

  // A file that is no table of ours (an old table of another engine) is left
  // as it is; the start reports the storage's error and goes on, table closed.
  mvtest::ScratchDir other;
  mv::ForceDirectories(other.Win1251Path() + "Protocol/");
  using namespace std::string_literals;
  // The s suffix makes a std::string whose length counts the embedded zero byte; a plain char
  // pointer would end at that byte.
  const std::string junk = "\x05\x00not a database at all"s; // the zero byte included
  std::ofstream(other.Utf8Path() + "Protocol/Protocol.db", std::ios::binary) << junk;
  TdmMail third(other.Win1251Path());
  EXPECT_NE(third.StartupError(), "");
  EXPECT_FALSE(third.Protocol.Active());
  // Equal bytes show that the failed start neither replaced nor rewrote the file.
  EXPECT_EQ(mvtest::ReadBytes(other.Utf8Path() + "Protocol/Protocol.db"), junk);
  // While the table is closed, cursor moves throw EDatabaseError.
  ExpectError<EDatabaseError>([&] { third.Protocol.First(); },
                              "Cannot perform this operation on a closed dataset");
}

TEST_F(ProtocolTest, RowsWithEqualKeysDifferInTheirNumberAndLongTextsAreCut) {
  Add(kDay, 3600, "scan.pdf");
  Add(kDay, 3600, "scan.pdf");
  ProtocolTable &t = data->Protocol;
  ASSERT_EQ(t.RecordCount(), 2);
  EXPECT_NE(t.RecordAt(0).FInc, t.RecordAt(1).FInc);
  // The two rows share date, time and name, so only FInc tells them apart, and the later insert
  // gets the larger number.
  EXPECT_LT(t.RecordAt(0).FInc, t.RecordAt(1).FInc); // equal keys keep the order they were stored in

  t.Insert();
  t.SetFieldDate("FDate", kDay);
  t.SetFieldTime("FTime", 7200);
  t.SetFieldString("FName", Repeat('n', 300));
  t.SetFieldString("FDir", Repeat('d', 5000));
  t.SetFieldString("FFrom", Repeat('f', 90));
  t.SetFieldString("FTema", Repeat('t', 120));
  t.SetFieldString("FComment", Repeat('c', 5000));
  t.Post();
  // Post cuts each text to its column size instead of failing: 300 becomes 255 for FName, 5000
  // becomes 4096 for FDir and FComment, 90 becomes 80 for FFrom, and 120 becomes 100 for FTema.
  const ProtocolRecord &r = t.Current();
  EXPECT_EQ(r.FName, Repeat('n', 255)); // a whole file name
  EXPECT_EQ(r.FDir, Repeat('d', 4096)); // a whole path
  EXPECT_EQ(r.FFrom, Repeat('f', 80));
  EXPECT_EQ(r.FTema, Repeat('t', 100));
  EXPECT_EQ(r.FComment, Repeat('c', 4096));
}

TEST_F(ProtocolTest, RequiredFieldsAreCheckedInFieldOrder) {
  ProtocolTable &t = data->Protocol;
  t.Insert();
  t.SetFieldString("FName", "x.txt");
  // FName is set but FDate is not. Because the fields are checked in order, FDate's message comes
  // first even though FTime is unset as well.
  ExpectError<EDatabaseError>([&] { t.Post(); }, "Field 'FDate' must have a value");
  t.SetFieldDate("FDate", kDay);
  // Zero seconds counts as a value, so the first missing field is now FName, made empty on the
  // next line; an empty string counts as no value.
  t.SetFieldTime("FTime", 0); // midnight is a value
  t.SetFieldString("FName", "");
  ExpectError<EDatabaseError>([&] { t.Post(); }, "Field 'FName' must have a value");
  // Cancel drops the pending insert. The count stays 0, and the table leaves insert state, so the
  // next setter throws.
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_THROW(t.SetFieldString("FName", "x"), EDatabaseError); // not inserting any more
  t.Insert();
  // FInc cannot be set by hand, and an unknown field name also throws.
  EXPECT_THROW(t.SetFieldText("FInc", "5"), EDatabaseError);
  EXPECT_THROW(t.SetFieldString("NoSuchField", "5"), EDatabaseError);
}

TEST_F(ProtocolTest, KeyedLookUpOnDateTimeAndNameIgnoresNameCase) {
  Add(kDay, 100, "Report.PDF");
  Add(kDay, 200, "report.pdf");
  Add(kDay + 1, 100, "report.pdf");
  ProtocolTable &t = data->Protocol;
  t.SetIndexName("T1ByFName");
  // FindKey takes values in the index's column order: date, time, then name. Under T1ByFName the
  // name compare ignores case, so "REPORT.pdf" finds "Report.PDF" at time 100.
  EXPECT_TRUE(t.FindKey({std::int64_t{kDay}, std::int64_t{100}, std::string("REPORT.pdf")}));
  EXPECT_EQ(t.Current().FName, "Report.PDF");
  EXPECT_TRUE(t.FindKey({std::int64_t{kDay + 1}, std::int64_t{100}, std::string("report.pdf")}));
  EXPECT_EQ(t.Current().FDate, kDay + 1);
  // No row has time 101, so FindKey returns false.
  EXPECT_FALSE(t.FindKey({std::int64_t{kDay}, std::int64_t{101}, std::string("report.pdf")}));
  EXPECT_EQ(t.Current().FDate, kDay + 1); // a miss leaves the current row
  // A Cyrillic name in other letter case: "Отчёт.doc" / "ОТЧЁТ.DOC".
  Add(kDay, 300, "\xCE\xF2\xF7\xB8\xF2.doc");
  t.SetIndexName("T1ByFName");
  // The case-blind compare also covers the code page's Cyrillic letters: the upper-case key finds
  // the row stored in lower case.
  EXPECT_TRUE(t.FindKey({std::int64_t{kDay}, std::int64_t{300}, std::string("\xCE\xD2\xD7\xA8\xD2.DOC")}));
  // An unknown index name throws instead of keeping the old order.
  EXPECT_THROW(t.SetIndexName("T1ByNothing"), EDatabaseError);
  // A name filter left behind by the protocol window does not hide the row.
  t.SetNameFilter("other*");
  t.SetFiltered(true);
  EXPECT_EQ(t.RecordCount(), 0);
  // FindKey sees past the active filter: the count is 0, yet the key is found.
  EXPECT_TRUE(t.FindKey({std::int64_t{kDay}, std::int64_t{200}, std::string("report.pdf")}));
}

TEST_F(ProtocolTest, OrdersByDateTimeOrBySenderWithLetterCaseIgnored) {
  Add(kDay + 1, 10, "c.txt", "Boss@Example.org");
  Add(kDay, 20, "b.txt", "clerk@example.org");
  Add(kDay, 10, "a.txt", "boss@example.org");
  Add(kDay, 30, "d.txt", "\xC8\xE2\xE0\xED@example.org"); // Иван
  Add(kDay, 5, "e.txt", "\xE8\xE2\xE0\xED@example.org");  // иван
  ProtocolTable &t = data->Protocol;
  t.SetIndexName("T1ByFName");
  // The order is date, time, then name. On kDay the times 5, 10, 20 and 30 give e, a, b and d, and
  // c follows on kDay+1.
  EXPECT_EQ(Walk(), (std::vector<std::string>{"e.txt", "a.txt", "b.txt", "d.txt", "c.txt"}));
  t.SetIndexName("T1ByFRom");
  // The order is the sender ignoring case, then date and time. The two boss spellings form one
  // sender, with a on kDay before c on kDay+1, and then clerk's b. The two Cyrillic spellings also
  // form one sender, sorted after the Latin ones, with e (time 5) before d (time 30).
  EXPECT_EQ(Walk(), (std::vector<std::string>{"a.txt", "c.txt", "b.txt", "e.txt", "d.txt"}));
  t.SetIndexName("");
  // An empty index name returns to the default order, which matches T1ByFName for these rows.
  EXPECT_EQ(Walk(), (std::vector<std::string>{"e.txt", "a.txt", "b.txt", "d.txt", "c.txt"}));
}

TEST_F(ProtocolTest, NameFilterWithTrailingAsteriskAndQuotes) {
  for (const char *name :
       {"report1.txt", "reports.zip", "Report1.txt", "report", "*", "O'Brien.doc", "a*b.txt"})
    Add(kDay, 60, name);
  ProtocolTable &t = data->Protocol;
  t.SetIndexName("T1ByFName");
  // Turns filtering off, sets the expression, turns it back on, then sorts the names so the
  // results do not depend on the index order.
  auto shown = [&](const std::string &filter) {
    t.SetFiltered(false);
    t.SetNameFilter(filter);
    t.SetFiltered(true);
    auto names = Walk();
    std::sort(names.begin(), names.end());
    return names;
  };
  // A trailing asterisk is a case-sensitive prefix: "Report1.txt" is left out, and "report" itself
  // matches.
  EXPECT_EQ(shown("report*"), (std::vector<std::string>{"report", "report1.txt", "reports.zip"}));
  EXPECT_EQ(shown("report1.txt"), (std::vector<std::string>{"report1.txt"}));
  EXPECT_EQ(shown("*").size(), 7u); // a lone asterisk is a mask for every name
  EXPECT_EQ(shown("O'Brien.doc"), (std::vector<std::string>{"O'Brien.doc"}));
  EXPECT_EQ(shown("O'*"), (std::vector<std::string>{"O'Brien.doc"}));
  // An asterisk inside the name is a mask over the whole name, so only names that start with a and
  // end in b.txt match.
  EXPECT_EQ(shown("a*b.txt"), (std::vector<std::string>{"a*b.txt"})); // a mask over the whole name
  // Masks and words ignore letter case; a name with a dot stays exact.
  EXPECT_EQ(shown("*.TXT"), (std::vector<std::string>{"Report1.txt", "a*b.txt", "report1.txt"}));
  // Each ? matches one character. "report" has no dot, so the mask rejects it.
  EXPECT_EQ(shown("?eport?.*"), (std::vector<std::string>{"Report1.txt", "report1.txt", "reports.zip"}));
  // A word without a mask or a dot matches anywhere in the name in any case, so all four report
  // names show.
  EXPECT_EQ(shown("EPORT"),
            (std::vector<std::string>{"Report1.txt", "report", "report1.txt", "reports.zip"}));
  EXPECT_EQ(shown("brien"), (std::vector<std::string>{"O'Brien.doc"}));
  // The quotes are compared as plain characters; no name contains the whole string, so nothing
  // shows.
  EXPECT_EQ(shown("x' OR '1'='1"), (std::vector<std::string>{})); // text, never query syntax
  EXPECT_EQ(shown("").size(), 7u);                                // no expression: all rows
  // With Filtered off the expression has no effect, and all seven rows count.
  t.SetNameFilter("report1.txt");
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 7);
}

TEST_F(ProtocolTest, DateRangeBelongsToItsIndexWhileTheNameFilterStays) {
  Add(kDay - 1, 10, "old.txt", "z@x");
  Add(kDay, 20, "mid.txt", "b@x");
  Add(kDay, 10, "mid2.txt", "a@x");
  Add(kDay + 1, 10, "new.txt", "a@x");
  Add(kDay + 2, 10, "newer.txt", "c@x");
  ProtocolTable &t = data->Protocol;
  t.SetIndexName("T1ByFRom");
  // SetIndexFieldNames("FDate") picks a date-led order, so SetRange's single values bound the
  // date. This replaces the sender order, and within kDay the time 10 comes before 20.
  t.SetIndexFieldNames("FDate");
  t.SetRange({std::int64_t{kDay}}, {std::int64_t{kDay + 1}});
  EXPECT_EQ(Walk(), (std::vector<std::string>{"mid2.txt", "mid.txt", "new.txt"})); // date order
  // The bounds are inclusive, since kDay to kDay+1 gave three rows. Reversed bounds give none.
  t.SetRange({std::int64_t{kDay + 1}}, {std::int64_t{kDay}});
  EXPECT_EQ(t.RecordCount(), 0); // start after end
  t.SetNameFilter("new*");
  t.SetFiltered(true);
  // The range and the filter work together: of the three rows in range, only new.txt matches
  // "new*".
  t.SetRange({std::int64_t{kDay}}, {std::int64_t{kDay + 1}});
  EXPECT_EQ(Walk(), (std::vector<std::string>{"new.txt"}));
  t.SetIndexName("T1ByFRom"); // the range goes, the filter stays
  // Choosing an index again drops the range, so newer.txt on kDay+2 returns under the filter.
  EXPECT_EQ(Walk(), (std::vector<std::string>{"new.txt", "newer.txt"}));
  t.SetFiltered(false);
  t.SetIndexFieldNames("FDate");
  t.SetRange({std::int64_t{kDay}}, {std::int64_t{kDay}});
  t.CancelRange();
  // CancelRange removes the range set just before, and with the filter off all five rows count.
  EXPECT_EQ(t.RecordCount(), 5);
  EXPECT_THROW(t.SetIndexFieldNames("FTema"), EDatabaseError);
}

TEST_F(ProtocolTest, WalkingAndDisplayTexts) {
  ProtocolTable &t = data->Protocol;
  t.First();
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.Bof());
  // An empty table is at both Bof and Eof, with RecNo -1.
  EXPECT_EQ(t.RecNo(), -1);
  // 9*3600+5*60+3 = 32703 seconds, which shows as "9:05:03": the hour has no leading zero, while
  // minutes and seconds take two digits.
  Add(kDay, 9 * 3600 + 5 * 60 + 3, "a.txt");
  Add(kDay, 23 * 3600 + 59 * 60 + 59, "b.txt");
  t.SetIndexName("T1ByFName");
  t.First();
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(t.FieldText("FDate"), "09.12.2025");
  // Field names match regardless of case.
  EXPECT_EQ(t.FieldText("ftime"), "9:05:03");
  EXPECT_EQ(t.FieldText("FComment"),
            "a.txt \xE8\xE7\xE2\xEB\xE5\xF7\xE5\xED \xE8\xE7 \xEF\xE8\xF1\xFC\xEC\xE0");
  t.Next();
  EXPECT_EQ(t.FieldText("FTime"), "23:59:59");
  EXPECT_FALSE(t.Eof());
  t.Next();
  EXPECT_TRUE(t.Eof());
  // Next past the last row sets Eof but keeps that row current.
  EXPECT_EQ(t.FieldText("FName"), "b.txt"); // stays on the last row
  t.Prior();
  // RecNo counts from 0 in the current order.
  EXPECT_EQ(t.RecNo(), 0);
  t.Prior();
  EXPECT_TRUE(t.Bof());
  t.Last();
  // RecordAt reads by position without moving the cursor, so Current stays on b.txt.
  EXPECT_EQ(t.RecordAt(0).FName, "a.txt");
  EXPECT_EQ(t.Current().FName, "b.txt");
}

TEST_F(ProtocolTest, EditDeleteAndObservers) {
  Add(kDay, 10, "a.txt");
  Add(kDay, 20, "b.txt");
  Add(kDay, 30, "c.txt");
  ProtocolTable &t = data->Protocol;
  t.SetIndexName("T1ByFName");
  std::vector<ProtocolTable::Change> changes;
  const int handle = t.Subscribe([&](ProtocolTable::Change c) { changes.push_back(c); });
  t.First();
  t.Next();
  t.Edit();
  // SetFieldText parses dates without leading zeros and times as H:MM. The invalid date and the
  // hour 24 throw EConvertError and leave these earlier values pending for Post.
  t.SetFieldText("FDate", "1.1.2026");
  t.SetFieldText("FTime", "8:00");
  t.SetFieldString("FComment", "edited");
  EXPECT_THROW(t.SetFieldText("FDate", "31.02.2026"), EConvertError);
  EXPECT_THROW(t.SetFieldText("FTime", "24:00"), EConvertError);
  t.Post();
  EXPECT_EQ(t.Current().FName, "b.txt"); // the edited row stays current, now last in order
  // The new date sorts b.txt after kDay's rows, so the cursor follows it to position 2.
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(t.FieldText("FDate"), "01.01.2026");
  EXPECT_EQ(t.FieldText("FTime"), "8:00:00");
  EXPECT_EQ(t.Current().FComment, "edited");
  EXPECT_NE(std::find(changes.begin(), changes.end(), ProtocolTable::Change::Rows), changes.end());

  t.First();
  // The order is now a, c, b, so deleting the first row removes a.txt and makes c.txt current.
  t.Delete();
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(t.Current().FName, "c.txt"); // the next row becomes current
  t.Unsubscribe(handle);
  const auto seen = changes.size();
  // After Unsubscribe, Refresh reaches no callback, so the count of changes stays the same.
  t.Refresh();
  EXPECT_EQ(changes.size(), seen);

  // The text on disk is UTF-8.
  Add(kDay, 40, "\xF4\xE0\xE9\xEB.txt"); // файл.txt
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(mv::ToDiskPath(data->ProtocolPath()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM Protocol WHERE FName = ?", -1, &stmt, nullptr);
  // The bound text is the UTF-8 form of the code-page name just added; a count of 1 shows the
  // table converts text as it writes.
  sqlite3_bind_text(stmt, 1, "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.txt", -1, SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}
