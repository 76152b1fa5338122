#pragma once
// What the protocol file holds and how it is reached: the fields in stored
// order, one prepared statement, the opening of a connection with the
// collation and functions the indexes need, and the bringing of a file
// written by an earlier version up to date. Shared by the store that writes
// rows and the cursor that walks them; not part of either's interface.
#include "records/ProtocolRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace protocol_schema {

enum class Kind { Date, Time, String, AutoInc, Integer };
struct FieldDef {
  const char *name;
  Kind kind;
  std::size_t size;
  bool required;
};
// In stored order; the first four make the primary key.
inline constexpr std::array<FieldDef, 13> kFields = {
    {{"FDate", Kind::Date, 0, true},
     {"FTime", Kind::Time, 0, true},
     {"FName", Kind::String, ProtocolRecord::kNameSize, true},
     {"FInc", Kind::AutoInc, 0, false},
     {"FDir", Kind::String, ProtocolRecord::kDirSize, false},
     {"FFrom", Kind::String, ProtocolRecord::kFromSize, false},
     {"FTema", Kind::String, ProtocolRecord::kTemaSize, false},
     {"FComment", Kind::String, ProtocolRecord::kCommentSize, false},
     // The audit trail: what was filed, from which message, by which rule.
     {"FSize", Kind::Integer, 0, false},
     {"FSha256", Kind::String, 64, false},
     {"FMessageId", Kind::String, ProtocolRecord::kCommentSize, false},
     {"FMailbox", Kind::String, ProtocolRecord::kCommentSize, false},
     {"FRule", Kind::Integer, 0, false}}};
enum FieldNo {
  kFDate,
  kFTime,
  kFName,
  kFInc,
  kFDir,
  kFFrom,
  kFTema,
  kFComment,
  kFSize,
  kFSha256,
  kFMessageId,
  kFMailbox,
  kFRule
};
inline constexpr std::array<int, 8> kStringFields = {kFName,    kFDir,    kFFrom,      kFTema,
                                                     kFComment, kFSha256, kFMessageId, kFMailbox};

// The record's member for a field number; null for a field of another kind.
const std::string *StringField(const ProtocolRecord &r, int field);
std::string *StringField(ProtocolRecord &r, int field);
const std::optional<std::int64_t> *IntegerField(const ProtocolRecord &r, int field);
std::optional<std::int64_t> *IntegerField(ProtocolRecord &r, int field);

// "FDate,FTime,...": every field in stored order.
std::string FieldList();

// The statement that adds a row, its string fields cut to their sizes by
// the caller; ?3 and ?5 fill the sort keys of name and sender.
inline constexpr const char *kInsertSql =
    "INSERT INTO Protocol(FDate, FTime, FName, FDir, FFrom, FTema, FComment, FSha256, "
    "FMessageId, FMailbox, FSize, FRule, FNameKey, FFromKey) "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, mv_fold(?3), mv_fold(?5))";

// An index key field value: a day, a time in seconds or a string.
using KeyValue = std::variant<std::int64_t, std::string>;

// One prepared statement, finalized on every path.
class Statement {
public:
  Statement(sqlite3 *db, const std::string &sql);
  ~Statement();
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  void Bind(const KeyValue &value);
  void BindText(const std::string &text1251);
  void BindOptional(const std::optional<std::int64_t> &value);
  void BindOptional(const std::optional<int> &value);
  // The values of a new or changed row in kInsertSql's order.
  void BindRecord(const ProtocolRecord &r);
  // True while a row is available.
  bool Step();
  std::int64_t Int(int column) const;
  bool IsNull(int column) const;
  std::string Text(int column) const;

private:
  void Check(int rc);
  [[noreturn]] void Fail();

  sqlite3 *db_;
  sqlite3_stmt *stmt_ = nullptr;
  int bound_ = 0;
};

// One row of a query that selects every field in stored order.
ProtocolRecord RecordOf(const Statement &query);

void Execute(sqlite3 *db, const std::string &sql);

// The table, its primary order and the orders that ignore letter case.
extern const char *const kCreateSql;
extern const char *const kKeyIndexesSql;

// Opens the file at a Windows-1251 path with the collation and functions
// the indexes and filters use, the protocol's durability and its wait for
// another process that holds the file.
sqlite3 *OpenDatabase(const std::string &path1251, int flags);
inline constexpr int kBusyTimeoutMs = 60000;

// Brings a table written by an earlier version, or changed by another tool,
// to today's columns and stored sort keys. Rows are kept as they are.
void BringUpToDate(sqlite3 *db);

// Switches a proven protocol table to the write-ahead log (kept in the file
// from then on). A file system without the log's shared memory keeps the
// rollback journal; nothing else changes.
void UseWriteAheadLog(sqlite3 *db);

} // namespace protocol_schema
