#pragma once
// The courier: one POP3 session, the messages of the last check cycle, and
// the operations on them (the check cycle, routing and unpacking of their
// attachments, the view of a message, the removal of routed messages and the
// commands on the connection). It needs no window: it reports to an
// observer, which the main window and the headless runner each implement.
#include "config/Config.h"
#include "config/WorkingDirs.h"
#include "desk/CourierObserver.h"
#include "desk/FileHasher.h"
#include "desk/ImapSession.h"
#include "desk/MailboxSession.h"
#include "desk/MessageFetch.h"
#include "desk/Pop3Session.h"
#include "desk/Router.h"
#include "desk/Unpacker.h"
#include "mime/IdMessage.h"
#include "net/IdPOP3.h"
#include "platform/SyncBatch.h"
#include "records/MailboxState.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class ProtocolTable;
class TIdAntiFreezeBase;

namespace mv {

class Courier {
public:
  // antiFreeze: the window's pump, served during the sessions' network waits
  // and between the blocks of an archive's extraction; it outlives the
  // courier. Without one (the command line) nothing pumps.
  Courier(const WorkingDirs &dirs, ProtocolTable &table, CourierObserver &observer,
          TIdAntiFreezeBase *antiFreeze = nullptr);
  ~Courier();
  Courier(const Courier &) = delete;
  Courier &operator=(const Courier &) = delete;

  // The mail settings in use and the "delete routed messages" check box.
  MailSettings Settings;
  bool DeleteRouted = false;
  // [Check] LeaveDays: with removal off, a message whose files were filed
  // leaves the server (its copy kept) once it was first seen this many days
  // ago; 0 keeps it there.
  int LeaveDays = 0;

  // After this many failed turns in a row a message is tried, and reported,
  // once a day only.
  static constexpr int kMaxTries = 5;

  TIdPOP3 POP3;
  // Whether a session with the server is open (it stays open between cycles).
  bool IsConnected() const { return session_->IsOpen(); }
  // Between cycles, on a session that can (IMAP): waits up to timeoutMs for
  // the server to announce new mail; true when it did. A failure of the
  // wait drops the session (the next cycle logs in anew) and returns false.
  bool CanWaitForNewMail() const { return !running_ && session_->IsOpen() && session_->CanWaitForNewMail(); }
  bool WaitForNewMail(int timeoutMs, const std::function<bool()> &keepWaiting);
  int MessageCount = 0; // from the last STAT
  int MailboxKB = 0;    // mailbox size of the last LIST, in KB

  // True while a check cycle runs (the connection's waits keep the event
  // loop going, so ticks and commands can arrive in the middle of one).
  bool Running() const { return running_; }

  // One check cycle: QUIT of the previous session (committing its marks
  // once what it wrote is on disk), a fresh log-in, and every message on the
  // server. A failure of the connection itself (unreachable, log-in refused,
  // connection lost or silent, an answer past its limits) drops the
  // connection, so that no mark of this session is committed, and raises; a
  // failure that belongs to one message ends only that message's turn and is
  // listed in Failures. Returns false, doing nothing, when a cycle (or a
  // fetch for the view) is already running.
  bool CheckMailExecute();

  // The rows of the last cycle: row k is server message k + 1.
  int RowCount() const { return rowCount_; }

  // The message shown in the view; the courier holds this one message whole
  // (its attachments in temporary files) and no other, so that neither
  // memory nor the temporary directory grows with the mailbox. During a
  // cycle it is the message being processed, whatever row the user selects.
  TIdMessage *CurrentMessage = nullptr;
  // The click view of a row: the message held, or else fetched anew (RETR)
  // on the open session. Does nothing while a cycle runs.
  void SelectRow(int row);

  // Removal: copy into DeleteDir and DELE, for a routed message when removal
  // is on (or the message's days on the server are over). True when removed.
  bool RemoveRoutedMessage(TIdMessage &message, int number);

  // Connection commands. Each raises on a refused command; none may run
  // during a cycle (the window disables them, the courier refuses them).
  void DisconnectExecute(); // RSET, QUIT: the marks are undone
  // QUIT: the marks are committed, after what the last cycle wrote has been
  // flushed to disk. True when the server confirmed the QUIT; false when it
  // did not (the marks may then still stand on the server, and the next
  // check finds the files filed and marks the messages again) or there was
  // no session.
  bool QuitExecute();
  void DeleteExecute(int row);
  void DeleteAllExecute();

  // What went wrong in the last cycle: messages whose turn failed, and
  // archives that did not unpack whole (those messages went on). Each
  // problem is listed once per run of the program, in the first cycle that
  // met it; a message that keeps failing is not listed again.
  std::vector<MessageProblem> Failures;
  std::vector<MessageProblem> ArchiveProblems;
  // Number of messages whose turn failed in the last cycle, listed or not.
  int FailedCount = 0;
  // Messages downloaded whole (RETR) in the last cycle.
  int FetchedCount = 0;

  // Steps of the cycle, public so that each can be driven alone.
  void ProcessMailbox(int count);
  void ProcessAttachments(TIdMessage &message, int number);
  void RetrieveAndShow(TIdMessage &message, int number);

  Router Routing;
  Unpacker Unpacking;
  // What the cycles since the last QUIT wrote (filed files, kept copies, the
  // protocol): flushed before the QUIT that lets the server delete the mail.
  SyncBatch Written;

private:
  void LogIn();
  // UIDL and the mailbox's state; at the first visit, the question whether
  // the mail already there is to be filed.
  void OpenMailboxState();
  void ProcessMessage(int number);
  // Whether a known message needs no download in this cycle.
  bool Settled(const KnownMessage &known) const;
  bool LeaveExpired(const KnownMessage &known) const;
  // The row of a message handled in an earlier cycle (headers read once if
  // the state has none), and its removal when that is due.
  void ListKnown(int number, KnownMessage &known);
  void RemoveKnownMessage(int number, KnownMessage &known);
  // The outcome of the message under processing, into the state.
  void SaveState(KnownMessage &entry);
  void NoteFailure(const std::string &text);
  // Flushes Written, after which the state written so far counts.
  void FlushWritten();
  // RETR into the message (reset first); a refused RETR leaves it empty.
  void Retrieve(TIdMessage &message, int number);
  // Flushes Written, then QUIT; a flush that fails drops the session
  // instead (no mark committed) and raises.
  bool CommitMarks();
  void Report(std::vector<MessageProblem> &list, const std::string &key, MessageProblem problem);
  void KeepCopy(TIdMessage &message);
  // Stores the hashes of the files filed so far (waiting for the last ones).
  void StoreHashes();
  // Where a kept copy is written before it takes its name.
  std::string PartCopyPath() const;
  void EmptyWorkingDirs() const;

  Pop3Session pop3Session_{POP3};
  ImapSession imapSession_;
  MailboxSession *session_ = &pop3Session_; // the session of the last log-in
  const WorkingDirs &dirs_;
  ProtocolTable &table_;
  CourierObserver &observer_;
  FileHasher hashes_;
  MessageSpool spool_; // one file, written anew for every answer
  std::unique_ptr<TIdMessage> current_;
  int currentRow_ = -1;
  int rowCount_ = 0;
  bool running_ = false;
  bool inNetwork_ = false; // a failure now belongs to the connection
  bool rowAdded_ = false;  // the message under processing has its row
  std::set<std::string> reported_;
  std::unique_ptr<MailboxState> state_;   // null when the server gives no UIDL
  std::vector<std::string> ids_;          // UIDL by message number - 1
  std::string rulesKey_;                  // the routing rules of this cycle
  std::unique_ptr<KnownMessage> pending_; // the state of the message under processing
  bool stateWritten_ = false;             // state rows wait for the next flush
};

} // namespace mv
