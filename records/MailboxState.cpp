/*
 * Stores each mailbox's per-message state as rows of SQLite tables on the protocol table's
 * connection, converting Windows-1251 text to UTF-8 when binding and back when reading. Find and
 * Save reuse two statements prepared in the constructor, and Use resets a statement after each run
 * so that it can run again. HoldSnapshot opens a read transaction for a run of Finds; Visit, Save
 * and ForgetAllBut commit it before they write.
 */
#include "records/MailboxState.h"

#include "platform/CodePage.h"
#include "records/ProtocolTable.h"

#include <sqlite3.h>
#include <unordered_set>

namespace mv {
namespace {

// IF NOT EXISTS lets both the constructor and MarkSynced run the schema on every call; a message
// row is keyed by mailbox and id together.
const char *const kSchema = "CREATE TABLE IF NOT EXISTS Mailboxes(Mailbox TEXT PRIMARY KEY, FirstVisit REAL);"
                            "CREATE TABLE IF NOT EXISTS MailMessages("
                            "Mailbox TEXT NOT NULL, Uidl TEXT NOT NULL, Size INTEGER, MessageId TEXT,"
                            "FirstSeen REAL, Outcome INTEGER, Tries INTEGER, LastError TEXT, LastTry REAL,"
                            "RulesKey TEXT, Kept INTEGER, Synced INTEGER, HasHeaders INTEGER,"
                            "Caption TEXT, FromText TEXT, MessageDate REAL, Rows TEXT,"
                            "PRIMARY KEY(Mailbox, Uidl)) WITHOUT ROWID;";
// This order is the column index Find reads (Uidl 0, Rows 15) and Save's bind order after Mailbox,
// which together make the 17 placeholders of save_.
const char *const kColumns =
    "Uidl, Size, MessageId, FirstSeen, Outcome, Tries, LastError, LastTry, RulesKey, "
    "Kept, Synced, HasHeaders, Caption, FromText, MessageDate, Rows";

[[noreturn]] void Fail(sqlite3 *db) {
  throw EDatabaseError(Utf8ToWin1251(sqlite3_errmsg(db)));
}

void Execute(sqlite3 *db, const char *sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    Fail(db);
}

sqlite3_stmt *Prepare(sqlite3 *db, const std::string &sql) {
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    Fail(db);
  return statement;
}

// One use of a prepared statement: bound from 1 upwards, reset at the end.
class Use {
public:
  Use(sqlite3 *db, sqlite3_stmt *statement) : db_(db), statement_(statement) {}
  // Resetting here leaves a shared statement ready for its next use, also when a bind or step
  // threw midway.
  ~Use() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Use(const Use &) = delete;
  Use &operator=(const Use &) = delete;

  // SQLITE_TRANSIENT makes SQLite copy the converted text, a temporary gone at the end of the
  // statement; the pre-increment binds the first call to parameter 1.
  Use &Text(const std::string &text1251) {
    return Check(
        sqlite3_bind_text(statement_, ++bound_, Win1251ToUtf8(text1251).c_str(), -1, SQLITE_TRANSIENT));
  }
  Use &Number(std::int64_t value) { return Check(sqlite3_bind_int64(statement_, ++bound_, value)); }
  Use &Real(double value) { return Check(sqlite3_bind_double(statement_, ++bound_, value)); }
  bool Step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
      return true;
    if (rc != SQLITE_DONE)
      Fail(db_);
    return false;
  }
  std::string TextAt(int column) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
    // A NULL column reads as empty text.
    return text ? Utf8ToWin1251(text) : std::string();
  }
  std::int64_t NumberAt(int column) const { return sqlite3_column_int64(statement_, column); }
  double RealAt(int column) const { return sqlite3_column_double(statement_, column); }

private:
  Use &Check(int rc) {
    if (rc != SQLITE_OK)
      Fail(db_);
    return *this;
  }
  sqlite3 *db_;
  sqlite3_stmt *statement_;
  int bound_ = 0;
};

class Prepared {
public:
  Prepared(sqlite3 *db, const std::string &sql) : statement_(Prepare(db, sql)) {}
  ~Prepared() { sqlite3_finalize(statement_); }
  Prepared(const Prepared &) = delete;
  Prepared &operator=(const Prepared &) = delete;
  sqlite3_stmt *Get() const { return statement_; }

private:
  sqlite3_stmt *statement_;
};

// A statement prepared for one use.
class Statement : private Prepared, public Use {
public:
  // Prepared is the first base, so it is built first and Get is valid for Use, and destroyed last,
  // after Use has reset the statement it then finalizes.
  Statement(sqlite3 *db, const std::string &sql) : Prepared(db, sql), Use(db, Get()) {}
};

} // namespace

MailboxState::MailboxState(ProtocolTable &table, std::string mailbox)
    : db_(table.Store().Connection()), mailbox_(std::move(mailbox)) {
  Execute(db_, kSchema);
  find_ =
      Prepare(db_, std::string("SELECT ") + kColumns + " FROM MailMessages WHERE Mailbox = ? AND Uidl = ?");
  save_ = Prepare(db_, std::string("INSERT OR REPLACE INTO MailMessages(Mailbox, ") + kColumns +
                           ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

MailboxState::~MailboxState() {
  ReleaseSnapshot();
  sqlite3_finalize(find_);
  sqlite3_finalize(save_);
}

bool MailboxState::Visited() {
  Statement visit(db_, "SELECT 1 FROM Mailboxes WHERE Mailbox = ?");
  if (visit.Text(mailbox_).Step())
    return true;
  Statement filed(db_, "SELECT 1 FROM Protocol WHERE substr(FMailbox, 1, ?) = ? LIMIT 1");
  const std::string prefix = mailbox_ + ":";
  return filed.Number(static_cast<std::int64_t>(prefix.size())).Text(prefix).Step(); // one character a byte
}

void MailboxState::HoldSnapshot() {
  // A transaction already open on the connection belongs to another holder: holding_ stays false,
  // so ReleaseSnapshot will not commit it.
  if (holding_ || !sqlite3_get_autocommit(db_))
    return; // in a transaction of its holder's already
  Execute(db_, "BEGIN;");
  holding_ = true;
}

void MailboxState::ReleaseSnapshot() {
  if (!holding_)
    return;
  holding_ = false;
  sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr); // nothing was written in it
}

void MailboxState::Visit(double now) {
  ReleaseSnapshot();
  // OR IGNORE keeps the time of the first visit on later calls.
  Statement visit(db_, "INSERT OR IGNORE INTO Mailboxes(Mailbox, FirstVisit) VALUES(?, ?)");
  visit.Text(mailbox_).Real(now).Step();
}

std::optional<KnownMessage> MailboxState::Find(const std::string &uidl) {
  // Find leaves a held snapshot open, so a run of Finds reads within it.
  Use row(db_, find_);
  if (!row.Text(mailbox_).Text(uidl).Step())
    return std::nullopt;
  KnownMessage m;
  m.Uidl = uidl;
  m.Size = row.NumberAt(1);
  m.MessageId = row.TextAt(2);
  m.FirstSeen = row.RealAt(3);
  m.Outcome = static_cast<MessageOutcome>(row.NumberAt(4));
  m.Tries = static_cast<int>(row.NumberAt(5));
  m.LastError = row.TextAt(6);
  m.LastTry = row.RealAt(7);
  m.RulesKey = row.TextAt(8);
  m.Kept = row.NumberAt(9) != 0;
  m.Synced = row.NumberAt(10) != 0;
  m.HasHeaders = row.NumberAt(11) != 0;
  m.Caption = row.TextAt(12);
  m.From = row.TextAt(13);
  m.Date = row.RealAt(14);
  m.Rows = row.TextAt(15);
  return m;
}

void MailboxState::Save(const KnownMessage &m) {
  ReleaseSnapshot();
  Use row(db_, save_);
  // Binds in kColumns order after the mailbox; INSERT OR REPLACE overwrites the whole row of the
  // same mailbox and id.
  row.Text(mailbox_).Text(m.Uidl).Number(m.Size).Text(m.MessageId).Real(m.FirstSeen);
  row.Number(static_cast<int>(m.Outcome)).Number(m.Tries).Text(m.LastError).Real(m.LastTry).Text(m.RulesKey);
  row.Number(m.Kept).Number(m.Synced).Number(m.HasHeaders).Text(m.Caption).Text(m.From).Real(m.Date);
  row.Text(m.Rows).Step();
}

void MailboxState::ForgetAllBut(const std::vector<std::string> &present) {
  ReleaseSnapshot();
  const std::unordered_set<std::string> listed(present.begin(), present.end());
  std::vector<std::string> gone;
  {
    // The enclosing scope ends this reading statement before the write transaction starts.
    Statement known(db_, "SELECT Uidl FROM MailMessages WHERE Mailbox = ?");
    known.Text(mailbox_);
    while (known.Step())
      if (std::string uidl = known.TextAt(0); !listed.count(uidl))
        gone.push_back(std::move(uidl));
  }
  // With no ids to forget no transaction is begun; an empty present forgets every row of the
  // mailbox.
  if (gone.empty())
    return;
  // IMMEDIATE takes the write lock at once, and all deletions commit together or are rolled back
  // on any exception.
  Execute(db_, "BEGIN IMMEDIATE;");
  try {
    Prepared forget(db_, "DELETE FROM MailMessages WHERE Mailbox = ? AND Uidl = ?");
    for (const std::string &uidl : gone)
      Use(db_, forget.Get()).Text(mailbox_).Text(uidl).Step();
    Execute(db_, "COMMIT;");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    throw;
  }
}

void MailboxState::MarkSynced(ProtocolTable &table) {
  sqlite3 *db = table.Store().Connection();
  Execute(db, kSchema);
  // Marks the rows of every mailbox, on the table's own connection.
  Execute(db, "UPDATE MailMessages SET Synced = 1 WHERE Synced = 0;");
}

} // namespace mv
