#include "records/ProtocolSchema.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <sqlite3.h>

namespace protocol_schema {
namespace {
// The collation of the case-insensitive indexes: Windows-1251 letters,
// Cyrillic included, compare without regard to case.
constexpr const char *kNoCase = "MV1251NOCASE";

// Fields added to the table after its first form, with their column types.
constexpr std::array<std::pair<int, const char *>, 5> kAddedFields = {{{kFSize, "INTEGER"},
                                                                       {kFSha256, "TEXT"},
                                                                       {kFMessageId, "TEXT"},
                                                                       {kFMailbox, "TEXT"},
                                                                       {kFRule, "INTEGER"}}};

// The sort key of a text whose order ignores letter case (Cyrillic
// included): each Windows-1251 byte made a capital and stored as the code
// point of that byte value, so that the plain binary order of the stored
// UTF-8 is the byte order of the capitals. Kept in ordinary columns, the key
// needs nothing a stock SQLite client lacks; SQL reaches it as mv_fold().
std::string FoldKey(std::string_view utf8) {
  const std::string text = mv::Utf8ToWin1251(utf8);
  std::string key;
  key.reserve(text.size() * 2);
  for (const unsigned char c : text) {
    const unsigned upper = static_cast<unsigned>(mv::UpperChar1251(c));
    if (upper < 0x80) {
      key += static_cast<char>(upper);
    } else {
      key += static_cast<char>(0xC0 | (upper >> 6));
      key += static_cast<char>(0x80 | (upper & 0x3F));
    }
  }
  return key;
}

void FoldFunction(sqlite3_context *context, int, sqlite3_value **arguments) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
  const std::string key = FoldKey(text ? std::string_view(text, sqlite3_value_bytes(arguments[0])) : "");
  sqlite3_result_text(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// Files written before the sort keys were stored kept their indexes in an
// application-defined collation of this name; it stays known so that such a
// file can be opened and its indexes replaced.
int CompareNoCase(void *, int length1, const void *text1, int length2, const void *text2) {
  const std::string a = mv::Utf8ToWin1251(std::string_view(static_cast<const char *>(text1), length1));
  const std::string b = mv::Utf8ToWin1251(std::string_view(static_cast<const char *>(text2), length2));
  const int order = mv::CompareText1251(a, b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// mv_name_matches(mask, name): the name filter's wildcard form, "*" and "?"
// over the whole name, letter case ignored (Cyrillic too).
void NameMatches(sqlite3_context *context, int, sqlite3_value **args) {
  const auto text = [&](int i) {
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(args[i]));
    return bytes ? mv::UpperCase1251(mv::Utf8ToWin1251(bytes)) : std::string();
  };
  sqlite3_result_int(context, ::MatchMask(text(1), text(0)) ? 1 : 0);
}
} // namespace

const std::string *StringField(const ProtocolRecord &r, int field) {
  switch (field) {
  case kFName:
    return &r.FName;
  case kFDir:
    return &r.FDir;
  case kFFrom:
    return &r.FFrom;
  case kFTema:
    return &r.FTema;
  case kFComment:
    return &r.FComment;
  case kFSha256:
    return &r.FSha256;
  case kFMessageId:
    return &r.FMessageId;
  case kFMailbox:
    return &r.FMailbox;
  default:
    return nullptr;
  }
}

std::string *StringField(ProtocolRecord &r, int field) {
  return const_cast<std::string *>(StringField(static_cast<const ProtocolRecord &>(r), field));
}

const std::optional<std::int64_t> *IntegerField(const ProtocolRecord &r, int field) {
  return field == kFSize ? &r.FSize : field == kFRule ? &r.FRule : nullptr;
}

std::optional<std::int64_t> *IntegerField(ProtocolRecord &r, int field) {
  return const_cast<std::optional<std::int64_t> *>(
      IntegerField(static_cast<const ProtocolRecord &>(r), field));
}

std::string FieldList() {
  std::string list;
  for (const FieldDef &field : kFields)
    list += std::string(list.empty() ? "" : ",") + field.name;
  return list;
}

Statement::Statement(sqlite3 *db, const std::string &sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
    Fail();
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

void Statement::Bind(const KeyValue &value) {
  if (const auto *number = std::get_if<std::int64_t>(&value))
    Check(sqlite3_bind_int64(stmt_, ++bound_, *number));
  else
    BindText(std::get<std::string>(value));
}

void Statement::BindText(const std::string &text1251) {
  Check(sqlite3_bind_text(stmt_, ++bound_, mv::Win1251ToUtf8(text1251).c_str(), -1, SQLITE_TRANSIENT));
}

void Statement::BindOptional(const std::optional<std::int64_t> &value) {
  Check(value ? sqlite3_bind_int64(stmt_, ++bound_, *value) : sqlite3_bind_null(stmt_, ++bound_));
}

void Statement::BindOptional(const std::optional<int> &value) {
  BindOptional(value ? std::optional<std::int64_t>(*value) : std::nullopt);
}

void Statement::BindRecord(const ProtocolRecord &r) {
  BindOptional(r.FDate);
  BindOptional(r.FTime);
  for (int field : kStringFields)
    BindText(*StringField(r, field));
  BindOptional(r.FSize);
  BindOptional(r.FRule);
}

bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW)
    return true;
  if (rc != SQLITE_DONE)
    Fail();
  return false;
}

std::int64_t Statement::Int(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::Text(int column) const {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
  return text ? mv::Utf8ToWin1251(text) : std::string();
}

void Statement::Check(int rc) {
  if (rc != SQLITE_OK)
    Fail();
}

void Statement::Fail() {
  throw EDatabaseError(mv::Utf8ToWin1251(sqlite3_errmsg(db_)));
}

ProtocolRecord RecordOf(const Statement &query) {
  ProtocolRecord r;
  if (!query.IsNull(kFDate))
    r.FDate = static_cast<int>(query.Int(kFDate));
  if (!query.IsNull(kFTime))
    r.FTime = static_cast<int>(query.Int(kFTime));
  r.FInc = query.Int(kFInc);
  for (int field : kStringFields)
    *StringField(r, field) = query.Text(field);
  for (int field : {kFSize, kFRule})
    if (!query.IsNull(field))
      *IntegerField(r, field) = query.Int(field);
  return r;
}

void Execute(sqlite3 *db, const std::string &sql) {
  char *message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw EDatabaseError(mv::Utf8ToWin1251(text));
  }
}

const char *const kCreateSql = "CREATE TABLE Protocol("
                               "FDate INTEGER NOT NULL,"
                               "FTime INTEGER NOT NULL,"
                               "FName TEXT NOT NULL,"
                               "FInc INTEGER PRIMARY KEY AUTOINCREMENT,"
                               "FDir TEXT, FFrom TEXT, FTema TEXT, FComment TEXT,"
                               "FNameKey TEXT, FFromKey TEXT,"
                               "FSize INTEGER, FSha256 TEXT, FMessageId TEXT, FMailbox TEXT, FRule INTEGER);"
                               "CREATE UNIQUE INDEX ProtocolPrimary ON Protocol(FDate, FTime, FName, FInc);";
// The orders that ignore letter case, on the stored sort keys. The sender
// order also carries the name, so that a name filter in that order reads
// the index alone and not a million rows.
const char *const kKeyIndexesSql = "CREATE INDEX T1ByFName ON Protocol(FDate, FTime, FNameKey);"
                                   "CREATE INDEX T1ByFRom ON Protocol(FFromKey, FDate, FTime, FName);";

sqlite3 *OpenDatabase(const std::string &path1251, int flags) {
  sqlite3 *db = nullptr;
  // Each connection is used by one thread only (the program's main one), so
  // it needs no lock of its own around every call: a check lists thousands
  // of remembered messages, with a dozen calls each.
  const int rc = sqlite3_open_v2(mv::ToDiskPath(path1251).c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw EDatabaseError(mv::Utf8ToWin1251(text) + ": " + path1251);
  }
  sqlite3_create_collation_v2(db, kNoCase, SQLITE_UTF8, nullptr, CompareNoCase, nullptr);
  sqlite3_create_function_v2(db, "mv_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FoldFunction,
                             nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "mv_name_matches", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                             NameMatches, nullptr, nullptr, nullptr);
  // Every filed file posts a row: with a write-ahead log synced only at its
  // checkpoints (see UseWriteAheadLog), a row costs no disk flushes of its
  // own. A crash of the program loses nothing; a power failure may lose the
  // last rows, and their files are then filed again beside themselves.
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  // Another reader (a backup, a report, the protocol window of a second
  // user) may hold the file for a while: routing waits for it rather than
  // failing a message whose file is already in place.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

// The key columns are added and filled, indexes in the old collation are
// replaced, and keys missing from rows that another program inserted are
// filled in.
void BringUpToDate(sqlite3 *db) {
  for (const auto &[field, type] : kAddedFields) {
    Statement column(db, "SELECT 1 FROM pragma_table_info('Protocol') WHERE name = ?");
    column.BindText(kFields[field].name);
    if (!column.Step())
      Execute(db, std::string("ALTER TABLE Protocol ADD COLUMN ") + kFields[field].name + " " + type + ";");
  }
  bool hasKeys = false;
  {
    Statement columns(db, "SELECT 1 FROM pragma_table_info('Protocol') WHERE name = 'FNameKey'");
    hasKeys = columns.Step();
  }
  if (!hasKeys) {
    Execute(db, std::string("BEGIN IMMEDIATE;"
                            "ALTER TABLE Protocol ADD COLUMN FNameKey TEXT;"
                            "ALTER TABLE Protocol ADD COLUMN FFromKey TEXT;"
                            "UPDATE Protocol SET FNameKey = mv_fold(FName), FFromKey = mv_fold(FFrom);"
                            "DROP INDEX IF EXISTS T1ByFName;"
                            "DROP INDEX IF EXISTS T1ByFRom;") +
                    kKeyIndexesSql + "COMMIT;");
    return;
  }
  Execute(db, "UPDATE Protocol SET FNameKey = mv_fold(FName), FFromKey = mv_fold(FFrom) "
              "WHERE FNameKey IS NULL OR FFromKey IS NULL;");
  Statement senderIndex(db, "SELECT count(*) FROM pragma_index_info('T1ByFRom')");
  if (senderIndex.Step() && senderIndex.Int(0) < 4)
    Execute(db, "BEGIN IMMEDIATE;DROP INDEX IF EXISTS T1ByFRom;"
                "CREATE INDEX T1ByFRom ON Protocol(FFromKey, FDate, FTime, FName);COMMIT;");
}

void UseWriteAheadLog(sqlite3 *db) {
  sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
}

} // namespace protocol_schema
