#include "records/ProtocolStore.h"

#include "platform/FileSystem.h"
#include "records/ProtocolSchema.h"

#include <algorithm>
#include <sqlite3.h>
#include <unistd.h>

using namespace protocol_schema;

ProtocolStore::~ProtocolStore() {
  sqlite3_close_v2(keeper_);
}

void ProtocolStore::SetPath(const std::string &path) {
  if (path == path_)
    return;
  sqlite3_close_v2(keeper_);
  keeper_ = nullptr;
  path_ = path;
}

void ProtocolStore::CreateFile() {
  if (mv::FileExists(path_))
    throw EDatabaseError("Table already exists: " + path_);
  // The table is made whole under another name and then takes its own: a
  // start stopped half-way must not leave a file at the table's path that
  // is no table, which every later start would refuse.
  const std::string building = path_ + ".new-" + std::to_string(getpid());
  mv::DeleteFileAt(building);
  sqlite3 *db = OpenDatabase(building, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  try {
    Execute(db, std::string("PRAGMA journal_mode=DELETE;BEGIN;") + kCreateSql + kKeyIndexesSql + "COMMIT;");
  } catch (...) {
    sqlite3_close_v2(db);
    mv::DeleteFileAt(building);
    throw;
  }
  sqlite3_close_v2(db);
  if (!mv::RenameFile(building, path_)) {
    mv::DeleteFileAt(building);
    if (!mv::FileExists(path_)) // another start may have won the race: its table is as good
      throw EDatabaseError("Cannot create the table " + path_);
  }
}

sqlite3 *ProtocolStore::Connection() {
  if (!keeper_) {
    if (path_.empty())
      throw EDatabaseError("Missing TableName property");
    sqlite3 *db = OpenDatabase(path_, SQLITE_OPEN_READWRITE);
    try {
      BringUpToDate(db);
    } catch (...) {
      sqlite3_close_v2(db);
      throw;
    }
    keeper_ = db;
  }
  return keeper_;
}

void ProtocolStore::ConnectUpToDate() {
  if (!keeper_)
    keeper_ = OpenDatabase(path_, SQLITE_OPEN_READWRITE);
}

bool ProtocolStore::HasRowForDir(const std::string &path) {
  Statement query(Connection(), "SELECT 1 FROM Protocol WHERE FDir = ? LIMIT 1");
  query.BindText(path);
  return query.Step();
}

void ProtocolStore::MoveRowsToDir(const std::string &from, const std::string &to) {
  Statement change(Connection(), "UPDATE Protocol SET FDir = ? WHERE FDir = ?");
  change.BindText(to);
  change.BindText(from);
  change.Step();
  ++revision_;
}

void ProtocolStore::SetFileHashes(const std::vector<std::pair<std::int64_t, std::string>> &hashes) {
  if (hashes.empty())
    return;
  Execute(Connection(), "BEGIN IMMEDIATE;");
  try {
    for (const auto &[row, digest] : hashes) {
      if (digest.empty()) // the file went before it could be read
        continue;
      Statement change(Connection(), "UPDATE Protocol SET FSha256 = ? WHERE FInc = ?");
      change.BindText(digest);
      change.Bind(KeyValue(row));
      change.Step();
    }
    Execute(Connection(), "COMMIT;");
  } catch (...) {
    sqlite3_exec(Connection(), "ROLLBACK;", nullptr, nullptr, nullptr);
    throw;
  }
  ++revision_;
}

std::int64_t ProtocolStore::AppendRecord(const ProtocolRecord &record) {
  if (!record.FDate || !record.FTime || record.FName.empty())
    throw EDatabaseError("Field '" +
                         std::string(!record.FDate   ? "FDate"
                                     : !record.FTime ? "FTime"
                                                     : "FName") +
                         "' must have a value");
  ProtocolRecord cut = record; // cut to their sizes, as assigning them field by field does
  for (int field : kStringFields)
    StringField(cut, field)->resize(std::min(StringField(cut, field)->size(), kFields[field].size));
  Statement insert(Connection(), kInsertSql);
  insert.BindRecord(cut);
  insert.Step();
  ++revision_;
  return sqlite3_last_insert_rowid(Connection());
}

void ProtocolStore::BeginWrite() {
  // IMMEDIATE takes the write lock now (waiting as long as the busy time-out
  // allows), so the file moves made inside are never followed by a refusal
  // to record them for a lock.
  Execute(Connection(), "BEGIN IMMEDIATE;");
}

void ProtocolStore::Commit() {
  Execute(Connection(), "COMMIT;");
}

void ProtocolStore::Rollback() {
  if (keeper_ && !sqlite3_get_autocommit(keeper_))
    sqlite3_exec(keeper_, "ROLLBACK;", nullptr, nullptr, nullptr);
}
