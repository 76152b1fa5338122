#pragma once
// The protocol table: one row per attachment the routing step filed. Kept in
// an SQLite file; texts are Windows-1251 in this interface and UTF-8 in the
// file. The object is a cursor over the visible rows (name filter and key
// range applied) in the current index order, so the routing step can insert
// and look up rows and the protocol window can walk, edit and show them.
#include "records/ProtocolRecord.h"
#include "records/ProtocolStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

class ProtocolTable {
public:
  enum class State { Inactive, Browse, Insert, Edit };
  // An index key field value: a day, a time in seconds or a string.
  using KeyValue = std::variant<std::int64_t, std::string>;

  ProtocolTable() = default;
  ~ProtocolTable();
  ProtocolTable(const ProtocolTable &) = delete;
  ProtocolTable &operator=(const ProtocolTable &) = delete;

  // The table file (Windows-1251 path). Changing it closes the table.
  void SetTableName(const std::string &path);
  const std::string &TableName() const { return store_.Path(); }
  // Creates the empty table with its fields and the three indexes at the
  // table name's path; the file must not exist yet.
  void CreateTable();

  // Opening an open table does nothing. A file that is not a protocol table
  // fails with the storage's error and leaves the table closed.
  void Open();
  void Close();
  bool Active() const { return db_ != nullptr; }
  State GetState() const { return state_; }

  // Orders: "T1ByFName" (date, time, name; name letter case ignored),
  // "T1ByFRom" (sender with letter case ignored, date, time), "" the primary
  // order (date, time, name, number). Unknown names raise EDatabaseError.
  // Selecting an index cancels the key range; the name filter stays.
  void SetIndexName(const std::string &name);
  const std::string &IndexName() const { return indexName_; }
  // The index whose leading field list is fieldNames (";"-separated, letter
  // case ignored), e.g. "FDate" selects the primary order.
  void SetIndexFieldNames(const std::string &fieldNames);

  // The name filter: a name of two or more characters ending in its only
  // '*' passes every FName that begins with the text before it (letter case
  // counts); any other text with '*' or '?' is a mask over the whole name,
  // and a text without a dot a word the name contains (both with letter case
  // ignored); a name with a dot passes only FName equal to it; empty: no
  // name condition.
  // The name is compared as a value, so quotes or any other characters in it
  // need no escaping. The filter applies while Filtered is on.
  void SetNameFilter(const std::string &name);
  const std::string &NameFilter() const { return nameFilter_; }
  void SetFiltered(bool on);
  // Rows of the days fromDay..toDay (both included) only, in whatever order
  // the index gives; kept when the index changes. A day of 0 or less lifts it.
  void SetDayFilter(int fromDay, int toDay);
  bool Filtered() const { return filtered_; }

  // Limits the visible rows to keys from start to end (both included) on the
  // leading fields of the current index; CancelRange lifts the limit.
  void SetRange(const std::vector<KeyValue> &start, const std::vector<KeyValue> &end);
  void CancelRange();

  // Walking the visible rows. Eof is true after Next at the last row and for
  // an empty set; Bof after Prior at the first row and for an empty set.
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  int RecordCount() const;
  int RecNo() const { return position_; } // 0-based; -1 when there is no row
  void MoveTo(int row);
  // The row at a 0-based position of the visible set (for a grid).
  ProtocolRecord RecordAt(int row) const;
  // Every visible row in order, read in one pass (for printing large tables);
  // the current row does not move.
  std::vector<ProtocolRecord> VisibleRecords() const;

  // True when a row's leading index fields equal key (under the index's
  // letter-case rule). The whole table is searched, whatever filter or range
  // is in force; the first such row becomes current when it is visible.
  bool FindKey(const std::vector<KeyValue> &key);

  // The current row; while inserting or editing, the row being changed.
  const ProtocolRecord &Current() const;
  // Display text of a field of the current row: date dd.mm.yyyy, time
  // h:mm:ss, FInc in decimal, strings as they are.
  std::string FieldText(const std::string &field) const;

  // Changes: Insert or Edit, set fields, then Post (or Cancel).
  void Insert();
  void Edit();
  void SetFieldString(const std::string &field, const std::string &text);
  void SetFieldDate(const std::string &field, int day);
  void SetFieldTime(const std::string &field, int seconds);
  // Sets a field from its display text (dates dd.mm.yyyy, times h:mm[:ss]);
  // empty text empties the field. Bad text raises EConvertError.
  void SetFieldText(const std::string &field, const std::string &text);
  void ClearField(const std::string &field);
  void Post();
  void Cancel();
  void Delete(); // the current row
  // Routing's bookkeeping, done by the store (see ProtocolStore); an open
  // cursor shows the changes at its next Open or requery.
  bool HasRowForDir(const std::string &path);
  void MoveRowsToDir(const std::string &from, const std::string &to);
  std::int64_t AppendRecord(const ProtocolRecord &record);
  void SetFileHashes(const std::vector<std::pair<std::int64_t, std::string>> &hashes);
  void BeginWrite();
  void Commit();
  void Rollback();
  // The file this cursor reads, for a class that keeps a table of its own
  // in it and writes within the same transactions.
  ProtocolStore &Store() { return store_; }

  // Several changes of order, filter and range with one re-read of the rows
  // at the end instead of one each: a protocol of years has a million rows.
  class Batch {
  public:
    explicit Batch(ProtocolTable &table) : table_(table) { table_.DeferRequeries(); }
    ~Batch() { table_.ResumeRequeries(); }
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

  private:
    ProtocolTable &table_;
  };

  // Reads the visible rows afresh (keeping the current row where possible).
  void Refresh();

  // What an observer is told: Rows when the visible set may have changed
  // (open, close, order, filter, range, post, delete, refresh), Current when
  // only the current row or the edit state moved. A view that recounts its
  // rows on Rows alone stays correct through a close and a reopen.
  enum class Change { Rows, Current };
  // Called after every such change, so bound views can follow. Returns a
  // handle for Unsubscribe.
  int Subscribe(std::function<void(Change)> onChange);
  void Unsubscribe(int handle);

private:
  void RequireActive() const;
  void RequireBrowsing() const;
  // The query of the visible rows (filter, range, order) selecting columns;
  // the values to bind are appended to values.
  std::string VisibleSql(const std::string &columns, std::vector<KeyValue> &values) const;
  void Requery(std::optional<std::int64_t> keepRow);
  void DeferRequeries();
  void ResumeRequeries();
  void MoveToRow(int row, Change change);
  ProtocolRecord LoadRecord(std::int64_t id) const;
  void Notify(Change change);
  int FieldNumber(const std::string &field) const;

  // Declared first, so it closes last: its connection is held from the
  // first open to the end (see Open) and routing writes through it.
  ProtocolStore store_;
  sqlite3 *db_ = nullptr;
  std::uint64_t readRevision_ = 0; // the store's revision the rows were read at
  int deferring_ = 0;              // open Batches
  bool deferred_ = false;          // a re-read is due when the last Batch ends
  std::optional<std::int64_t> deferredKeep_;
  State state_ = State::Inactive;
  std::string indexName_;
  int index_ = 0; // position in the table of indexes
  std::string nameFilter_;
  std::optional<std::pair<int, int>> days_;
  bool filtered_ = false;
  std::optional<std::pair<std::vector<KeyValue>, std::vector<KeyValue>>> range_;
  std::vector<std::int64_t> rows_; // visible row numbers in order
  int position_ = -1;
  bool eof_ = true, bof_ = true;
  ProtocolRecord current_;
  ProtocolRecord editing_;
  std::map<int, std::function<void(Change)>> observers_;
  int nextObserver_ = 1;
};

// Display text of a field of a row, as ProtocolTable::FieldText gives it.
std::string ProtocolFieldText(const ProtocolRecord &record, const std::string &field);
