#pragma once
// The protocol file itself: creating it, bringing an older file up to date,
// and routing's bookkeeping through one connection held from first use to
// the end. That connection is public so that another table kept in the same
// file (written by its own class) shares its transactions: one
// BeginWrite..Commit covers the protocol rows and that table's rows alike.
#include "records/ProtocolRecord.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

class ProtocolStore {
public:
  ProtocolStore() = default;
  ~ProtocolStore(); // the last connection: the write-ahead log goes into the file
  ProtocolStore(const ProtocolStore &) = delete;
  ProtocolStore &operator=(const ProtocolStore &) = delete;

  // The file (Windows-1251 path). Changing it closes the connection.
  void SetPath(const std::string &path);
  const std::string &Path() const { return path_; }
  // Creates the empty table with its fields and the three indexes at the
  // path; the file must not exist yet.
  void CreateFile();

  // The connection, opened on first use (and the file brought up to date).
  sqlite3 *Connection();
  bool Connected() const { return keeper_ != nullptr; }
  // Opens the connection without bringing the file up to date, for a
  // reader that has just done so through a connection of its own.
  void ConnectUpToDate();

  // Whether a row names a path in FDir; every row naming `from` made to
  // name `to` (a filed file pushed aside takes its rows along); a new row
  // (strings cut to their fields' sizes, required fields checked), whose
  // FInc is returned. On the whole table, without a cursor, so that filing
  // a file costs the same in a protocol of a million rows as in an empty one.
  bool HasRowForDir(const std::string &path);
  void MoveRowsToDir(const std::string &from, const std::string &to);
  std::int64_t AppendRecord(const ProtocolRecord &record);
  // Stores the SHA-256 of filed files computed after their rows were
  // written, in one transaction.
  void SetFileHashes(const std::vector<std::pair<std::int64_t, std::string>> &hashes);
  // A write transaction around such changes (and the file moves they
  // record); Rollback does nothing outside one.
  void BeginWrite();
  void Commit();
  void Rollback();

  // Counts the changes made to protocol rows here, so that a cursor can
  // tell whether its rows are still the file's.
  std::uint64_t Revision() const { return revision_; }

private:
  std::string path_;
  sqlite3 *keeper_ = nullptr;
  std::uint64_t revision_ = 0;
};
