#pragma once
// What the courier remembers of a mailbox between checks, by the server's
// unique id of each message (POP3 UIDL): its size, when it was first seen,
// what became of it and the headers its row shows. A message known as
// handled is listed from here without being downloaded again.
//
// The tables live in the protocol's file. A handled message's state row is
// written after the protocol rows of its files, and counts only once a
// flush has put those files and rows on disk (MarkSynced): a crash or power
// cut before that, or a lost or damaged state, means the message is fetched
// and routed again, and filing by content finds its files in place. State
// can cost a download, never a message.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class ProtocolTable;

namespace mv {

enum class MessageOutcome {
  Failed = 0,    // its turn failed (Tries, LastError)
  Filed = 1,     // a file was filed, now or by an earlier download
  Unmatched = 2, // it has attachments, and no rule (as they stood) took one
  NoAttachments = 3,
  Skipped = 4, // present at the first visit, which was to file only new mail
};

struct KnownMessage {
  std::string Uidl;
  std::int64_t Size = -1;
  std::string MessageId;
  double FirstSeen = 0; // date-time values: days since 30 December 1899
  MessageOutcome Outcome = MessageOutcome::Failed;
  int Tries = 0; // failed turns in a row
  std::string LastError;
  double LastTry = 0;
  std::string RulesKey; // the rules an Unmatched outcome was reached under
  bool Kept = false;    // its copy is in the directory of removed messages
  bool Synced = false;  // written before the last flush
  // The row of the message list (Windows-1251), when its headers were read.
  bool HasHeaders = false;
  std::string Caption, From;
  double Date = 0;
  // The protocol rows (FInc) of the files filed from it, blank-separated.
  std::string Rows;
};

class MailboxState {
public:
  // mailbox: "pop3://user@host"; the protocol's FMailbox adds ":port".
  MailboxState(ProtocolTable &table, std::string mailbox);
  ~MailboxState();
  MailboxState(const MailboxState &) = delete;
  MailboxState &operator=(const MailboxState &) = delete;

  // Whether the mailbox was visited before (or has filed files in the
  // protocol, from before the state was kept); Visit records a visit.
  bool Visited();
  void Visit(double now);

  std::optional<KnownMessage> Find(const std::string &uidl);
  // Finds in a row read one snapshot of the file instead of taking and
  // releasing its locks for each message (a mailbox lists thousands). Any
  // write of this object ends the snapshot first; the holder ends it before
  // writing through the protocol's connection otherwise.
  void HoldSnapshot();
  void ReleaseSnapshot();
  void Save(const KnownMessage &message);
  // Forgets the messages of the mailbox whose ids are not among present
  // (removed from the server): a server may give an id again to a new one.
  void ForgetAllBut(const std::vector<std::string> &present);

  // Every state row written so far, of any mailbox, counts from now on: call
  // right after a flush of what was written.
  static void MarkSynced(ProtocolTable &table);

private:
  sqlite3 *db_;
  std::string mailbox_;
  sqlite3_stmt *find_ = nullptr;
  sqlite3_stmt *save_ = nullptr;
  bool holding_ = false;
};

} // namespace mv
