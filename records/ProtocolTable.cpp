/*
 * A browsing cursor over the protocol table with its own connection (db_). It keeps the row ids of
 * the visible set (rows_), in the chosen index's order, plus a position and the current record
 * loaded on demand. The name filter, day filter and key range feed VisibleSql. Requery rebuilds
 * rows_ and moves to a kept row, and MoveToRow loads current_ and tells the observers. Edit and
 * Insert work on a copy (editing_) that Post writes back. Routing's writes go through store_,
 * whose second connection keeps the file open and whose Revision lets Open tell that rows_ is
 * stale.
 */
#include "records/ProtocolTable.h"

#include "platform/CodePage.h"
#include "platform/DateTexts.h"
#include "records/ProtocolSchema.h"

#include <array>
#include <charconv>
#include <sqlite3.h>

using namespace protocol_schema;

namespace {
// The whole text must parse: "12a", "" and a value beyond int64 each throw. std::from_chars takes
// a leading '-' but not '+' or spaces.
std::int64_t WholeNumber(const std::string &text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    mv::ThrowInvalidInteger(text);
  return value;
}

// fieldList is ';'-separated and matched by SetIndexFieldNames without regard to case. A key
// marked true is compared through its stored sort key column, not the field itself.
struct IndexDef {
  const char *name;
  const char *fieldList;
  std::vector<std::pair<int, bool>> keys; // field number, letter case ignored
};
// The primary order first: an empty index name and a field list that no other
// index begins with find it.
const std::array<IndexDef, 3> kIndexes = {
    {{"", "fdate;ftime;fname;finc", {{kFDate, false}, {kFTime, false}, {kFName, false}, {kFInc, false}}},
     {"T1ByFName", "FDate;FTime;FName", {{kFDate, false}, {kFTime, false}, {kFName, true}}},
     {"T1ByFRom", "FFrom;FDate;FTime", {{kFFrom, true}, {kFDate, false}, {kFTime, false}}}}};

// A key field as the index holds it: a field whose letter case is ignored
// by its stored sort key.
std::string KeyColumn(const std::pair<int, bool> &key) {
  // For example {kFFrom, true} gives "FFromKey" and {kFDate, false} gives "FDate".
  return std::string(kFields[key.first].name) + (key.second ? "Key" : "");
}

// "(a, b)" over the first count key columns of an index.
std::string KeyColumns(const IndexDef &index, std::size_t count) {
  // For T1ByFRom with count 2 this gives "(FFromKey, FDate)", a row value that SQLite compares
  // column by column. Callers keep count within index.keys.size().
  std::string columns;
  for (std::size_t i = 0; i < count; ++i)
    columns += (i ? ", " : "") + KeyColumn(index.keys[i]);
  return "(" + columns + ")";
}

// "(?, mv_fold(?))": the values compared with those columns, folded where
// the column holds a sort key.
std::string KeyPlaceholders(const IndexDef &index, std::size_t count) {
  // The same example gives "(mv_fold(?), ?)", so a searched sender is folded exactly as the stored
  // key was.
  std::string marks;
  for (std::size_t i = 0; i < count; ++i)
    marks += std::string(i ? ", " : "") + (index.keys[i].second ? "mv_fold(?)" : "?");
  return "(" + marks + ")";
}

// std::map calls observers in ascending handle order, which is the order they subscribed.
void NotifyAll(const std::map<int, std::function<void(ProtocolTable::Change)>> &observers,
               ProtocolTable::Change change) {
  // A copy: an observer may unsubscribe while being told.
  const auto snapshot = observers; // NOLINT(performance-unnecessary-copy-initialization)
  for (const auto &[handle, onChange] : snapshot)
    onChange(change);
}
} // namespace

// sqlite3_close_v2 on a null handle does nothing, so a table never opened is destroyed without
// harm.
ProtocolTable::~ProtocolTable() {
  sqlite3_close_v2(db_); // before the store's connection, the last one
}

// Closing the cursor first, and then letting the store drop its own connection, leaves no
// connection on the old file. The next Open reopens at the new path.
void ProtocolTable::SetTableName(const std::string &path) {
  if (path == store_.Path())
    return;
  Close();
  store_.SetPath(path);
}

void ProtocolTable::CreateTable() {
  if (Active())
    throw EDatabaseError("Cannot perform this operation on an open dataset");
  store_.CreateFile();
}

// When already active, Open only rereads the ids if the store's revision moved, and it keeps the
// current row if it is still visible.
void ProtocolTable::Open() {
  if (Active()) {
    if (readRevision_ != store_.Revision()) // rows routing wrote meanwhile
      Requery(position_ >= 0 ? std::optional<std::int64_t>(rows_[static_cast<std::size_t>(position_)])
                             : std::nullopt);
    return;
  }
  if (store_.Path().empty())
    throw EDatabaseError("Missing TableName property");
  // This is the cursor's own connection; the store's connection is opened last, below.
  db_ = OpenDatabase(store_.Path(), SQLITE_OPEN_READWRITE);
  state_ = State::Browse;
  try {
    // Once per table: a file another program changed meanwhile is healed at
    // the next start.
    if (!store_.Connected())
      BringUpToDate(db_);
    Requery(std::nullopt); // also proves the file holds a protocol table
    UseWriteAheadLog(db_);
    // Routing asks whether a filed file has its row by the file's path. Only
    // a help for speed: a file that cannot take the index works without it.
    sqlite3_exec(db_, "CREATE INDEX IF NOT EXISTS ProtocolByFDir ON Protocol(FDir);", nullptr, nullptr,
                 nullptr);
    // Routing opens and closes the table for every row. A second connection
    // held for the table's life keeps each close from being the last one,
    // which would carry the log into the file with a flush every time, and
    // each open from reading the log anew; the last close carries it.
    store_.ConnectUpToDate();
  } catch (...) {
    // Any failure leaves the table inactive with no connection of its own. A store connection
    // opened earlier stays open.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    state_ = State::Inactive;
    throw;
  }
}

// Only the cursor's connection closes; store_ keeps its connection, so routing's bookkeeping goes
// on after the window closes.
void ProtocolTable::Close() {
  if (!Active())
    return;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  state_ = State::Inactive;
  rows_.clear();
  position_ = -1;
  eof_ = bof_ = true;
  current_ = {};
  editing_ = {};
  // The visible set is now empty: views that recount rows only on Rows must
  // drop theirs.
  Notify(Change::Rows);
}

void ProtocolTable::RequireActive() const {
  if (!Active())
    throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void ProtocolTable::RequireBrowsing() const {
  RequireActive();
  if (state_ != State::Browse)
    throw EDatabaseError("Cannot perform this operation while a record is being changed");
}

// Names match without regard to case, and "" picks the primary order. The range is dropped because
// its values belong to the old index's key fields. The current row is kept when it has an FInc. An
// unknown name throws and leaves the previous index in place.
void ProtocolTable::SetIndexName(const std::string &name) {
  for (std::size_t i = 0; i < kIndexes.size(); ++i) {
    if (mv::SameText1251(kIndexes[i].name, name)) {
      indexName_ = kIndexes[i].name;
      index_ = static_cast<int>(i);
      range_.reset();
      if (Active())
        Requery(current_.FInc ? std::optional<std::int64_t>(current_.FInc) : std::nullopt);
      return;
    }
  }
  throw EDatabaseError("Index '" + name + "' not found");
}

// fieldNames must be a whole leading run of an index's list, ending at a ';' or at the list's end.
// "FDate;FTime" matches the primary list first, so the primary is chosen over T1ByFName. "FDat"
// matches nothing because 't' follows. Empty input throws.
void ProtocolTable::SetIndexFieldNames(const std::string &fieldNames) {
  for (const IndexDef &index : kIndexes) {
    const std::string list = index.fieldList;
    const bool leading = list.size() >= fieldNames.size() &&
                         mv::SameText1251(list.substr(0, fieldNames.size()), fieldNames) &&
                         (list.size() == fieldNames.size() || list[fieldNames.size()] == ';');
    if (!fieldNames.empty() && leading) {
      SetIndexName(index.name);
      return;
    }
  }
  throw EDatabaseError("No index for fields '" + fieldNames + "'");
}

// While filtering is off the name is only stored; it takes effect when SetFiltered(true)
// requeries.
void ProtocolTable::SetNameFilter(const std::string &name) {
  nameFilter_ = name;
  if (Active() && filtered_)
    Requery(std::nullopt);
}

// Both days must be positive, or the filter is cleared. Unlike the name filter, the day filter
// applies whether or not filtered_ is set.
void ProtocolTable::SetDayFilter(int fromDay, int toDay) {
  if (fromDay > 0 && toDay > 0)
    days_.emplace(fromDay, toDay);
  else
    days_.reset();
  if (Active())
    Requery(std::nullopt);
}

void ProtocolTable::SetFiltered(bool on) {
  filtered_ = on;
  if (Active())
    Requery(std::nullopt);
}

// start and end may have different lengths, each from 1 up to the index's key count. The cursor
// goes to the first row of the new set.
void ProtocolTable::SetRange(const std::vector<KeyValue> &start, const std::vector<KeyValue> &end) {
  RequireBrowsing();
  const std::size_t keys = kIndexes[index_].keys.size();
  if (start.empty() || end.empty() || start.size() > keys || end.size() > keys)
    throw EDatabaseError("Invalid range key");
  range_.emplace(start, end);
  Requery(std::nullopt);
}

void ProtocolTable::CancelRange() {
  range_.reset();
  if (Active())
    Requery(std::nullopt);
}

// Values are appended in the order of the placeholders added, so callers bind them in sequence.
std::string ProtocolTable::VisibleSql(const std::string &columns, std::vector<KeyValue> &values) const {
  const IndexDef &index = kIndexes[index_];
  std::string sql = "SELECT " + columns + " FROM Protocol WHERE 1";
  if (filtered_ && !nameFilter_.empty()) {
    const std::string &f = nameFilter_;
    const bool wildcards = f.find_first_of("*?") != std::string::npos;
    // Here the only wildcard is one trailing '*', as in "rep*". The prefix is bound twice, once
    // for length(?) and once for the comparison; both count characters of the bound UTF-8.
    if (f.size() >= 2 && f.back() == '*' && f.find_first_of("*?") == f.size() - 1) {
      const std::string prefix = f.substr(0, f.size() - 1);
      sql += " AND substr(FName, 1, length(?)) = ?";
      values.insert(values.end(), {prefix, prefix});
    } else if (wildcards || f.find('.') == std::string::npos) {
      // Any other mask, or a word (no dot: not a whole file name) that the
      // name contains.
      sql += " AND mv_name_matches(?, FName)";
      // A word with no wildcard and no dot, such as "rep", becomes "*rep*". A lone "*" also comes
      // here, since it is too short for the prefix case.
      values.push_back(wildcards ? f : "*" + f + "*");
    } else {
      // A dotted name without wildcards, such as "a.txt", must equal FName exactly.
      sql += " AND FName = ?";
      values.push_back(f);
    }
  }
  if (days_) {
    // Both day bounds are included.
    sql += " AND FDate BETWEEN ? AND ?";
    values.insert(values.end(), {std::int64_t{days_->first}, std::int64_t{days_->second}});
  }
  if (range_) {
    const auto &[start, end] = *range_;
    // With a one-value start this is just a column comparison. With two values, (FFromKey, FDate)
    // >= (mv_fold(?), ?) compares the pair as a whole, in index order.
    sql += " AND " + KeyColumns(index, start.size()) + " >= " + KeyPlaceholders(index, start.size());
    sql += " AND " + KeyColumns(index, end.size()) + " <= " + KeyPlaceholders(index, end.size());
    values.insert(values.end(), start.begin(), start.end());
    values.insert(values.end(), end.begin(), end.end());
  }
  // The row number last keeps equal keys in the order they were stored.
  sql += " ORDER BY ";
  // For T1ByFRom this ends "ORDER BY FFromKey, FDate, FTime, FInc".
  for (const auto &key : index.keys)
    sql += KeyColumn(key) + ", ";
  return sql + "FInc";
}

// Calls nest: only the outermost ResumeRequeries runs the requery. It uses the keep row of the
// last request deferred meanwhile.
void ProtocolTable::DeferRequeries() {
  ++deferring_;
}

void ProtocolTable::ResumeRequeries() {
  if (--deferring_ == 0 && deferred_) {
    deferred_ = false;
    if (Active())
      Requery(deferredKeep_);
  }
}

// Only ids are read here; the records are loaded one at a time by LoadRecord. If keepRow is not
// visible any more, the cursor goes to the first row, or to none on an empty set.
void ProtocolTable::Requery(std::optional<std::int64_t> keepRow) {
  if (deferring_ > 0) {
    deferred_ = true;
    deferredKeep_ = keepRow;
    return;
  }
  // The revision is taken before the read, so Open can compare it later to see whether routing has
  // written rows since.
  readRevision_ = store_.Revision();
  std::vector<KeyValue> values;
  Statement query(db_, VisibleSql("FInc", values));
  for (const KeyValue &value : values)
    query.Bind(value);
  std::vector<std::int64_t> rows;
  while (query.Step())
    rows.push_back(query.Int(0));
  rows_ = std::move(rows);

  int row = rows_.empty() ? -1 : 0;
  if (keepRow)
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i] == *keepRow)
        row = static_cast<int>(i);
  MoveToRow(row, Change::Rows);
}

// Row -1 leaves an empty record. eof_ and bof_ start true only when there are no rows; First and
// Last set them afterwards. LoadRecord throws if the row has gone from the file meanwhile.
void ProtocolTable::MoveToRow(int row, Change change) {
  position_ = row;
  eof_ = bof_ = rows_.empty();
  current_ = row >= 0 ? LoadRecord(rows_[static_cast<std::size_t>(row)]) : ProtocolRecord{};
  Notify(change);
}

ProtocolRecord ProtocolTable::LoadRecord(std::int64_t id) const {
  // FieldList is in stored order, so RecordOf's column numbers are the field numbers.
  Statement query(db_, "SELECT " + FieldList() + " FROM Protocol WHERE FInc = ?");
  query.Bind(KeyValue(id));
  if (!query.Step())
    throw EDatabaseError("Record not found or changed by another user");
  return RecordOf(query);
}

// This runs its own query rather than reading rows_, so it reflects the file as it is now. The
// reserve is only a size hint.
std::vector<ProtocolRecord> ProtocolTable::VisibleRecords() const {
  RequireActive();
  std::vector<KeyValue> values;
  Statement query(db_, VisibleSql(FieldList(), values));
  for (const KeyValue &value : values)
    query.Bind(value);
  std::vector<ProtocolRecord> records;
  records.reserve(rows_.size());
  while (query.Step())
    records.push_back(RecordOf(query));
  return records;
}

void ProtocolTable::First() {
  RequireBrowsing();
  MoveToRow(rows_.empty() ? -1 : 0, Change::Current);
  bof_ = true;
}

void ProtocolTable::Last() {
  RequireBrowsing();
  MoveToRow(static_cast<int>(rows_.size()) - 1, Change::Current);
  eof_ = true;
}

void ProtocolTable::Next() {
  RequireBrowsing();
  // At the last row the position stays and only eof_ is set; Prior does the same at the first row
  // with bof_.
  if (position_ + 1 < static_cast<int>(rows_.size())) {
    MoveToRow(position_ + 1, Change::Current);
  } else {
    eof_ = true;
  }
}

void ProtocolTable::Prior() {
  RequireBrowsing();
  if (position_ > 0) {
    MoveToRow(position_ - 1, Change::Current);
  } else {
    bof_ = true;
  }
}

int ProtocolTable::RecordCount() const {
  RequireActive();
  return static_cast<int>(rows_.size());
}

void ProtocolTable::MoveTo(int row) {
  RequireBrowsing();
  if (row < 0 || row >= static_cast<int>(rows_.size()))
    throw EDatabaseError("Record number out of range");
  MoveToRow(row, Change::Current);
}

// The row at the position comes from the cached record; any other row costs one query.
ProtocolRecord ProtocolTable::RecordAt(int row) const {
  RequireActive();
  if (row < 0 || row >= static_cast<int>(rows_.size()))
    throw EDatabaseError("Record number out of range");
  if (row == position_)
    return current_;
  return LoadRecord(rows_[static_cast<std::size_t>(row)]);
}

// Case-ignoring key columns are compared with folded values, so "report.TXT" finds "REPORT.txt" in
// T1ByFName.
bool ProtocolTable::FindKey(const std::vector<KeyValue> &key) {
  RequireBrowsing();
  const IndexDef &index = kIndexes[index_];
  if (key.empty() || key.size() > index.keys.size())
    throw EDatabaseError("Invalid key");
  // The whole table is searched: the name filter and range the protocol
  // window leaves behind must not hide a recorded file from the routing
  // step, which would then file it a second time.
  std::string sql = "SELECT FInc FROM Protocol WHERE " + KeyColumns(index, key.size()) + " = " +
                    KeyPlaceholders(index, key.size()) + " ORDER BY ";
  for (const auto &indexKey : index.keys)
    sql += KeyColumn(indexKey) + ", ";
  Statement query(db_, sql + "FInc LIMIT 1");
  for (const KeyValue &value : key)
    query.Bind(value);
  if (!query.Step())
    return false;
  // A match outside the visible set still returns true, but the position does not change.
  const std::int64_t id = query.Int(0);
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == id)
      MoveToRow(static_cast<int>(i), Change::Current);
  return true;
}

// During Insert or Edit, readers and FieldText see the pending copy.
const ProtocolRecord &ProtocolTable::Current() const {
  return state_ == State::Insert || state_ == State::Edit ? editing_ : current_;
}

namespace {
int FieldIndex(const std::string &field) {
  for (std::size_t i = 0; i < kFields.size(); ++i)
    if (mv::SameText1251(kFields[i].name, field))
      return static_cast<int>(i);
  throw EDatabaseError("Field '" + field + "' not found");
}
} // namespace

int ProtocolTable::FieldNumber(const std::string &field) const {
  return FieldIndex(field);
}

// Empty date, time or integer fields, and an FInc of 0, give empty text; strings are returned as
// stored.
std::string ProtocolFieldText(const ProtocolRecord &r, const std::string &field) {
  const int number = FieldIndex(field);
  switch (kFields[number].kind) {
  case Kind::Date:
    return r.FDate ? mv::ShortDateText(*r.FDate) : std::string();
  case Kind::Time:
    return r.FTime ? mv::LongTimeText(*r.FTime) : std::string();
  case Kind::AutoInc:
    return r.FInc ? std::to_string(r.FInc) : std::string();
  case Kind::Integer: {
    const std::optional<std::int64_t> &value = *IntegerField(r, number);
    return value ? std::to_string(*value) : std::string();
  }
  case Kind::String:
    break;
  }
  return *StringField(r, number);
}

std::string ProtocolTable::FieldText(const std::string &field) const {
  RequireActive();
  return ProtocolFieldText(Current(), field);
}

// A pending edit or insert is posted first; if that throws, the state stays as it was.
void ProtocolTable::Insert() {
  RequireActive();
  if (state_ != State::Browse)
    Post();
  editing_ = {};
  state_ = State::Insert;
  Notify(Change::Current);
}

// If already editing or inserting, Edit does nothing. On an empty set it starts an insert instead.
void ProtocolTable::Edit() {
  RequireActive();
  if (state_ != State::Browse)
    return;
  if (rows_.empty()) {
    Insert();
    return;
  }
  editing_ = current_;
  state_ = State::Edit;
  Notify(Change::Current);
}

// A non-string field is passed to SetFieldText to be parsed. A string is cut to its field's size,
// counted in Windows-1251 bytes.
void ProtocolTable::SetFieldString(const std::string &field, const std::string &text) {
  const int number = FieldNumber(field);
  if (state_ != State::Insert && state_ != State::Edit)
    throw EDatabaseError("Dataset not in edit or insert mode");
  if (kFields[number].kind != Kind::String)
    SetFieldText(field, text);
  else
    *StringField(editing_, number) = text.substr(0, kFields[number].size);
}

void ProtocolTable::SetFieldDate(const std::string &field, int day) {
  const int number = FieldNumber(field);
  if (state_ != State::Insert && state_ != State::Edit)
    throw EDatabaseError("Dataset not in edit or insert mode");
  if (kFields[number].kind != Kind::Date)
    throw EDatabaseError("Field '" + std::string(kFields[number].name) + "' is not a date field");
  editing_.FDate = day;
}

void ProtocolTable::SetFieldTime(const std::string &field, int seconds) {
  const int number = FieldNumber(field);
  if (state_ != State::Insert && state_ != State::Edit)
    throw EDatabaseError("Dataset not in edit or insert mode");
  if (kFields[number].kind != Kind::Time)
    throw EDatabaseError("Field '" + std::string(kFields[number].name) + "' is not a time field");
  editing_.FTime = seconds;
}

// Empty text clears a date, time or integer field, so ClearField needs no cases of its own.
void ProtocolTable::SetFieldText(const std::string &field, const std::string &text) {
  const int number = FieldNumber(field);
  if (state_ != State::Insert && state_ != State::Edit)
    throw EDatabaseError("Dataset not in edit or insert mode");
  switch (kFields[number].kind) {
  case Kind::AutoInc:
    throw EDatabaseError("Field 'FInc' cannot be modified");
  case Kind::String:
    SetFieldString(field, text);
    return;
  case Kind::Date:
    if (text.empty()) {
      editing_.FDate.reset();
    } else if (auto day = mv::ParseShortDate(text)) {
      editing_.FDate = *day;
    } else {
      throw EConvertError("'" + text + "' is not a valid date");
    }
    return;
  case Kind::Time:
    if (text.empty()) {
      editing_.FTime.reset();
    } else if (auto seconds = mv::ParseLongTime(text)) {
      editing_.FTime = *seconds;
    } else {
      throw EConvertError("'" + text + "' is not a valid time");
    }
    return;
  case Kind::Integer:
    if (text.empty())
      IntegerField(editing_, number)->reset();
    else
      *IntegerField(editing_, number) = WholeNumber(text);
    return;
  }
}

void ProtocolTable::ClearField(const std::string &field) {
  SetFieldText(field, "");
}

// The UPDATE takes the same twelve values in the same order as kInsertSql. Its last bare '?' is
// numbered 13 (after ?12), and that is where bound_ has reached when FInc is bound. The posted row
// stays current if the filters still show it.
void ProtocolTable::Post() {
  RequireActive();
  if (state_ == State::Browse)
    return;
  const ProtocolRecord &r = editing_;
  // Required fields in field order; an empty string is no value.
  if (!r.FDate)
    throw EDatabaseError("Field 'FDate' must have a value");
  if (!r.FTime)
    throw EDatabaseError("Field 'FTime' must have a value");
  if (r.FName.empty())
    throw EDatabaseError("Field 'FName' must have a value");

  const bool inserting = state_ == State::Insert;
  Statement change(
      db_, inserting ? kInsertSql
                     : "UPDATE Protocol SET FDate = ?, FTime = ?, FName = ?, FDir = ?, FFrom = ?, "
                       "FTema = ?, FComment = ?, FSha256 = ?, FMessageId = ?, FMailbox = ?, FSize = ?, "
                       "FRule = ?, FNameKey = mv_fold(?3), FFromKey = mv_fold(?5) WHERE FInc = ?");
  change.BindRecord(r);
  if (!inserting)
    change.Bind(KeyValue(r.FInc));
  change.Step();
  const std::int64_t id = inserting ? sqlite3_last_insert_rowid(db_) : r.FInc;
  state_ = State::Browse;
  editing_ = {};
  Requery(id);
}

// These go through store_, so they share its connection and any BeginWrite..Commit transaction,
// and they count in its revision.
bool ProtocolTable::HasRowForDir(const std::string &path) {
  return store_.HasRowForDir(path);
}

void ProtocolTable::MoveRowsToDir(const std::string &from, const std::string &to) {
  store_.MoveRowsToDir(from, to);
}

void ProtocolTable::SetFileHashes(const std::vector<std::pair<std::int64_t, std::string>> &hashes) {
  store_.SetFileHashes(hashes);
}

std::int64_t ProtocolTable::AppendRecord(const ProtocolRecord &record) {
  return store_.AppendRecord(record);
}

void ProtocolTable::BeginWrite() {
  store_.BeginWrite();
}

void ProtocolTable::Commit() {
  store_.Commit();
}

void ProtocolTable::Rollback() {
  store_.Rollback();
}

void ProtocolTable::Cancel() {
  if (state_ != State::Insert && state_ != State::Edit)
    return;
  state_ = State::Browse;
  editing_ = {};
  Notify(Change::Current);
}

// Deleting during an insert only drops the pending row; a pending edit is dropped before the
// delete. The cursor then goes to the following row, or to the preceding one at the end.
void ProtocolTable::Delete() {
  RequireActive();
  if (state_ == State::Insert) {
    Cancel();
    return;
  }
  Cancel();
  if (rows_.empty())
    throw EDatabaseError("Cannot perform this operation on an empty dataset");
  const auto at = static_cast<std::size_t>(position_);
  std::optional<std::int64_t> neighbour;
  if (at + 1 < rows_.size())
    neighbour = rows_[at + 1];
  else if (at > 0)
    neighbour = rows_[at - 1];
  Statement remove(db_, "DELETE FROM Protocol WHERE FInc = ?");
  remove.Bind(KeyValue(rows_[at]));
  remove.Step();
  Requery(neighbour);
}

void ProtocolTable::Refresh() {
  RequireBrowsing();
  Requery(current_.FInc ? std::optional<std::int64_t>(current_.FInc) : std::nullopt);
}

// Handles only increase, so a handle is never reused after Unsubscribe.
int ProtocolTable::Subscribe(std::function<void(Change)> onChange) {
  observers_[nextObserver_] = std::move(onChange);
  return nextObserver_++;
}

void ProtocolTable::Unsubscribe(int handle) {
  observers_.erase(handle);
}

void ProtocolTable::Notify(Change change) {
  NotifyAll(observers_, change);
}
