// Another table kept in the protocol's file writes through the store's
// connection, so one transaction covers its rows and the protocol's: a
// rollback takes back both, a commit keeps both, and the cursor sees the
// protocol rows the store wrote at its next open.
#include "records/ProtocolTable.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
int Count(sqlite3 *db, const char *table) {
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &stmt, nullptr);
  const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  return count;
}
} // namespace

TEST(ProtocolStore, AnotherTableSharesTheProtocolsTransactions) {
  mvtest::ScratchDir dir;
  ProtocolTable table;
  table.SetTableName(dir.Win1251Path() + "protocol.db");
  table.CreateTable();
  table.Open();
  ProtocolStore &store = table.Store();
  sqlite3 *db = store.Connection();
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Beside(Name TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);

  ProtocolRecord row;
  row.FDate = 46000;
  row.FTime = 60;
  row.FName = "a.pdf";
  for (const bool keep : {false, true}) {
    store.BeginWrite();
    store.AppendRecord(row);
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO Beside VALUES('x')", nullptr, nullptr, nullptr), SQLITE_OK);
    keep ? store.Commit() : store.Rollback();
    EXPECT_EQ(Count(db, "Protocol"), keep ? 1 : 0) << keep;
    EXPECT_EQ(Count(db, "Beside"), keep ? 1 : 0) << keep;
  }
  EXPECT_EQ(table.RecordCount(), 0); // read before the store wrote
  table.Open();
  EXPECT_EQ(table.RecordCount(), 1);
}
