#include "desk/Courier.h"

#include "config/RoutingRules.h"
#include "desk/AttachmentLookup.h"
#include "desk/FilingError.h"
#include "desk/MessageFetch.h"
#include "desk/MessageView.h"
#include "desk/Texts.h"
#include "mime/BodyText.h"
#include "mime/ForwardedMessages.h"
#include "mime/IdDateTime.h"
#include "mime/Koi8.h"
#include "net/IdAntiFreeze.h"
#include "net/IdExceptions.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IdTrim.h"
#include "platform/Sha256.h"
#include "records/ProtocolTable.h"

#include <cstdio>
#include <exception>

namespace mv {
namespace {

// Marks the steps that talk to the server: a failure there (other than a
// refusal the server states in its reply) means the connection is gone or
// out of step, and ends the cycle.
class NetworkStep {
public:
  explicit NetworkStep(bool &flag) : flag_(flag), unwinding_(std::uncaught_exceptions()) { flag_ = true; }
  // A failure leaving the step keeps the mark, so that the handler that
  // catches it knows the connection failed.
  ~NetworkStep() {
    if (std::uncaught_exceptions() == unwinding_)
      flag_ = false;
  }

private:
  bool &flag_;
  int unwinding_;
};

// The extension from the last "." on, blanks and control characters around
// it removed, letters a to z made capitals.
std::string ExtensionOf(const std::string &name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : UpperAscii(idtext::Trim(name.substr(dot)));
}

std::string ProblemKey(const TIdMessage &message, int number) {
  if (message.MessageId.empty() && message.Subject.empty())
    return "#" + std::to_string(number);
  char date[32];
  std::snprintf(date, sizeof date, "%.6f", message.Date);
  return message.MessageId + "\n" + message.Subject + "\n" + date;
}

// Puts the attachment's bytes under `staged`. The reader's temporary file
// gets a second name there rather than a copy: nothing writes to a staged
// file (filing renames it, unpacking reads it), and ext4 neither allocates
// an inode for the copy nor later frees the temporary one, both of which
// grow costly when many files come and go within seconds.
void StageAttachment(TIdAttachment &attachment, const std::string &staged) {
  if (!attachment.StoredFileTemporary() || !LinkFileAs(attachment.StoredPath, staged)) {
    attachment.CopyToFile(staged);
    return;
  }
  // As after a copy: the temporary name goes with the part.
  attachment.DeleteStoredFile = true;
}

// A message the server lists as larger than the limit is not downloaded.
class EMessageOverLimit : public Exception {
public:
  using Exception::Exception;
};

// What the routing rules say, in one text: a message none of whose files a
// rule took is looked at again when the rules change.
std::string RulesKey(const std::string &baseDir) {
  try {
    std::string text;
    for (const RoutingRule &rule : ReadRoutingRules(baseDir))
      text += rule.FileMask + '\n' + rule.AddressMask + '\n' + rule.Directory + '\n';
    return Sha256Hex(text);
  } catch (const std::exception &) {
    return std::string(); // unreadable rules fail every message's routing anyway
  }
}

} // namespace

Courier::Courier(const WorkingDirs &dirs, ProtocolTable &table, CourierObserver &observer,
                 TIdAntiFreezeBase *antiFreeze)
    : Routing(dirs, table), Unpacking(dirs, Routing), dirs_(dirs), table_(table), observer_(observer) {
  POP3.SetAntiFreeze(antiFreeze);
  imapSession_.IMAP.SetAntiFreeze(antiFreeze);
  if (antiFreeze)
    Unpacking.SetPump([antiFreeze] { TIdAntiFreezeBase::PumpIfDue(antiFreeze, true, true); });
  Routing.OnFiled = [this](const std::string &target) { observer_.FileRouted(target); };
  Routing.Written = &Written;
  Routing.Hashes = &hashes_;
  // What a killed run left in the temporary directory is nobody's any more.
  RemoveStaleTempFiles();
}

Courier::~Courier() = default;

void Courier::EmptyWorkingDirs() const {
  EmptyDirectory(dirs_.TempDir);
  EmptyDirectory(dirs_.ArhDir);
  DeleteFileAt(PartCopyPath());
}

std::string Courier::PartCopyPath() const {
  return dirs_.DeleteDir + ".mv-part-DMsg.eml";
}

bool Courier::CheckMailExecute() {
  if (running_)
    return false;
  struct Run {
    Courier &courier;
    explicit Run(Courier &c) : courier(c) { courier.running_ = true; }
    ~Run() {
      courier.running_ = false;
      courier.inNetwork_ = false;
      courier.EmptyWorkingDirs();
      courier.observer_.ShowBusy(false);
    }
  } run(*this);
  Failures.clear();
  ArchiveProblems.clear();
  FailedCount = 0;
  FetchedCount = 0;
  inNetwork_ = false;
  // Temp/ and Arh/ hold the message under processing alone; whatever a
  // stopped run left there belongs to no message of this cycle.
  EmptyWorkingDirs();
  try {
    LogIn();
    {
      NetworkStep net(inNetwork_);
      MessageCount = session_->Count();
      const std::int64_t size = session_->TotalSize();
      MailboxKB = size < 0 ? 0 : static_cast<int>(size / 1024);
    }
    observer_.ShowFileStatus(MessageCount, MailboxKB);
    OpenMailboxState();
    if (MessageCount < 1) {
      observer_.ShowStatus(Cp1251("Нет сообщений на сервере"));
      CurrentMessage = nullptr;
      current_.reset();
      rowCount_ = 0;
      observer_.ShowEmptyMailbox();
    } else {
      ProcessMailbox(MessageCount);
    }
    if (state_)
      state_->ReleaseSnapshot();
    if (!state_ && MessageCount > 0)
      observer_.ShowStatus(Cp1251("Сервер не сообщает UIDL: все письма загружаются при каждой проверке"));
    StoreHashes();
  } catch (...) {
    observer_.ShowProgress(-1);
    if (state_)
      state_->ReleaseSnapshot();
    try {
      StoreHashes(); // the files filed before the failure keep their audit trail
    } catch (const std::exception &) {
      // the cycle's own failure is the one to report
    }
    // Whatever failed in the session leaves it in an unknown state: it ends
    // without QUIT, so the server commits none of its marks, and the next
    // check handles those messages again (their files are found filed).
    if (inNetwork_)
      session_->Drop();
    throw;
  }
  return true;
}

void Courier::LogIn() {
  observer_.ShowBusy(true);
  observer_.ShowStatus(Cp1251("Попытка соединения с сервером ...."));
  // The QUIT commits the previous cycle's marks once what that cycle wrote
  // is on disk. A session the server has closed while it sat idle ends
  // quietly here; the log-in below opens a new one.
  if (session_->IsOpen())
    CommitMarks();
  else
    FlushWritten();
  session_ =
      Settings.Protocol == MailProtocol::Imap ? static_cast<MailboxSession *>(&imapSession_) : &pop3Session_;
  spool_.MaxBytes = std::int64_t{Settings.MaxMessageMB} << 20;
  {
    NetworkStep net(inNetwork_);
    session_->Open(Settings);
  }
  Routing.Mailbox = session_->Name();
  observer_.ShowConnected(true);
}

bool Courier::WaitForNewMail(int timeoutMs, const std::function<bool()> &keepWaiting) {
  if (!CanWaitForNewMail())
    return false;
  try {
    return session_->WaitForNewMail(timeoutMs, keepWaiting);
  } catch (const std::exception &) {
    // Its marks are undone with it: the next cycle finds those messages
    // handled and marks them again.
    session_->Drop();
    return false;
  }
}

void Courier::FlushWritten() {
  Written.Flush();
  if (!stateWritten_)
    return;
  try {
    MailboxState::MarkSynced(table_);
    stateWritten_ = false;
  } catch (const std::exception &) {
    // The rows stay unsettled: their messages are fetched once more, and
    // their files are found filed.
  }
}

void Courier::OpenMailboxState() {
  state_.reset();
  ids_.clear();
  bool listed = false;
  {
    NetworkStep net(inNetwork_);
    listed = session_->UniqueIds(ids_);
  }
  if (!listed)
    return;
  state_ = std::make_unique<MailboxState>(table_, session_->StateKey());
  rulesKey_ = RulesKey(dirs_.BaseDir);
  state_->ForgetAllBut(ids_);
  if (state_->Visited())
    return;
  // The first visit: an old mailbox may be filed from its beginning, or be
  // taken as read so that only the mail arriving from now on is filed.
  const double now = Now();
  if (MessageCount > 0 && observer_.FileOnlyNewMail(MessageCount)) {
    const std::vector<std::int64_t> &sizes = session_->Sizes();
    table_.BeginWrite();
    try {
      for (std::size_t i = 0; i < ids_.size(); ++i) {
        KnownMessage skipped;
        skipped.Uidl = ids_[i];
        skipped.Size = i < sizes.size() ? sizes[i] : -1;
        skipped.FirstSeen = skipped.LastTry = now;
        skipped.Outcome = MessageOutcome::Skipped;
        skipped.Synced = true; // nothing of it was written
        if (!skipped.Uidl.empty())
          state_->Save(skipped);
      }
      state_->Visit(now);
      table_.Commit();
    } catch (...) {
      table_.Rollback();
      throw;
    }
    return;
  }
  state_->Visit(now);
}

bool Courier::CommitMarks() {
  try {
    FlushWritten();
  } catch (...) {
    session_->Drop();
    throw;
  }
  return session_->Commit();
}

void Courier::ProcessMailbox(int count) {
  const std::string remembered = observer_.StatusText();
  observer_.ClearMessageRows();
  CurrentMessage = nullptr;
  current_.reset();
  rowCount_ = 0;
  observer_.ShowProgress(0);
  for (int i = 1; i <= count && !observer_.StopRequested(); ++i) {
    char status[64];
    std::snprintf(status, sizeof status, Cp1251("Сообщение %d of %d").c_str(), i, count);
    observer_.ShowStatus(status);
    observer_.ProcessMessages();
    try {
      ProcessMessage(i);
    } catch (const std::exception &e) {
      const auto *refusal = dynamic_cast<const EIdProtocolReplyError *>(&e);
      if (inNetwork_ && !refusal)
        throw; // the connection is gone or out of step: the cycle ends
      inNetwork_ = false;
      EmptyWorkingDirs();
      ++FailedCount;
      NoteFailure(e.what());
      // Row k stays the message numbered k + 1, which the mark commands
      // delete: a message whose header failed gets its row all the same.
      if (!rowAdded_) {
        observer_.AddMessageRow(RowOf(*current_, 0));
        ++rowCount_;
      }
      Report(Failures, ProblemKey(*current_, i), {i, DecodeKoi8Word(current_->Subject), e.what()});
    }
    observer_.ShowProgress(i * 100 / count);
  }
  observer_.ShowStatus(remembered);
  observer_.ShowProgress(-1);
}

void Courier::ProcessMessage(int number) {
  // The message before this one goes, and its temporary files with it.
  CurrentMessage = nullptr;
  current_ = std::make_unique<TIdMessage>();
  currentRow_ = number - 1;
  TIdMessage &message = *current_;
  message.ResetMessage();
  // The message under processing stays current whatever row the user
  // selects meanwhile: SelectRow does nothing while a cycle runs.
  CurrentMessage = &message;
  rowAdded_ = false;
  pending_.reset();

  const std::vector<std::int64_t> &sizes = session_->Sizes();
  const std::int64_t listedSize = number <= static_cast<int>(sizes.size()) ? sizes[number - 1] : -1;
  const std::string uidl = number <= static_cast<int>(ids_.size()) ? ids_[number - 1] : std::string();
  if (state_ && !uidl.empty()) {
    std::optional<KnownMessage> known = state_->Find(uidl);
    // A server may give the id of a removed message to a new one: another
    // size means another message.
    if (known && known->Size != listedSize)
      known.reset();
    if (known && Settled(*known)) {
      state_->HoldSnapshot(); // until a message needs more than its row
      ListKnown(number, *known);
      return;
    }
    state_->ReleaseSnapshot(); // routing writes the protocol
    pending_ = std::make_unique<KnownMessage>(known ? *known : KnownMessage{});
    if (!known) {
      pending_->Uidl = uidl;
      pending_->FirstSeen = Now();
    }
    pending_->Size = listedSize;
  }

  int size = 0;
  {
    NetworkStep net(inNetwork_);
    session_->FetchHeaders(number, spool_);
  }
  spool_.ReadInto(message, true);
  {
    NetworkStep net(inNetwork_);
    size = static_cast<int>(session_->SizeOf(number));
  }
  const MessageRow row = RowOf(message, size);
  observer_.AddMessageRow(row);
  ++rowCount_;
  rowAdded_ = true;
  if (pending_) {
    pending_->HasHeaders = true;
    pending_->Caption = row.Caption;
    pending_->From = row.From;
    pending_->Date = message.Date;
    pending_->MessageId = message.MessageId;
  }
  if (size > spool_.MaxBytes)
    throw EMessageOverLimit(Cp1251("Сообщение размером ") + std::to_string(size >> 20) +
                            Cp1251(" МБ больше предела ") + std::to_string(Settings.MaxMessageMB) +
                            Cp1251(" МБ (MaxMessageMB в Mail.ini): не загружено, оставлено на сервере"));
  Routing.MessageRouted = false;
  Routing.FiledEarlier = false;
  Routing.RecordedRows.clear();
  RetrieveAndShow(message, number);
  MessageOutcome outcome = MessageOutcome::NoAttachments;
  bool removed = false;
  if (message.Parts.Count() > 0) {
    ProcessAttachments(message, number);
    removed = RemoveRoutedMessage(message, number);
    outcome =
        Routing.MessageRouted || Routing.FiledEarlier ? MessageOutcome::Filed : MessageOutcome::Unmatched;
  }
  if (pending_) {
    pending_->Outcome = outcome;
    pending_->Tries = 0;
    pending_->LastError.clear();
    pending_->RulesKey = rulesKey_;
    pending_->Kept = pending_->Kept || removed;
    for (std::int64_t filed : Routing.RecordedRows)
      pending_->Rows += (pending_->Rows.empty() ? "" : " ") + std::to_string(filed);
    SaveState(*pending_);
  }
}

bool Courier::Settled(const KnownMessage &known) const {
  if (!known.Synced)
    return false; // what its turn wrote may not be on disk yet
  switch (known.Outcome) {
  case MessageOutcome::Filed:
  case MessageOutcome::NoAttachments:
  case MessageOutcome::Skipped:
    return true;
  case MessageOutcome::Unmatched:
    return known.RulesKey == rulesKey_;
  case MessageOutcome::Failed:
    return known.Tries >= kMaxTries && Now() - known.LastTry < 1.0;
  }
  return false;
}

bool Courier::LeaveExpired(const KnownMessage &known) const {
  return LeaveDays > 0 && known.FirstSeen > 0 && Now() - known.FirstSeen >= LeaveDays;
}

void Courier::ListKnown(int number, KnownMessage &known) {
  // Taken as read at the first visit: its row needs the headers, read once.
  // (A message that keeps failing may have none: its row stays blank.)
  if (!known.HasHeaders && known.Outcome == MessageOutcome::Skipped) {
    {
      NetworkStep net(inNetwork_);
      session_->FetchHeaders(number, spool_);
    }
    spool_.ReadInto(*current_, true);
    const MessageRow row = RowOf(*current_, static_cast<int>(known.Size));
    known.HasHeaders = true;
    known.Caption = row.Caption;
    known.From = row.From;
    known.Date = current_->Date;
    known.MessageId = current_->MessageId;
    state_->Save(known);
  }
  MessageRow row;
  row.Caption = known.Caption;
  row.From = known.From;
  row.Date = RowDateText(known.Date);
  row.Size = std::to_string(known.Size);
  observer_.AddMessageRow(row);
  ++rowCount_;
  rowAdded_ = true;
  if (known.Outcome == MessageOutcome::Filed && (DeleteRouted || LeaveExpired(known)))
    RemoveKnownMessage(number, known);
  // The row's message is not held: a click on it fetches it.
  CurrentMessage = nullptr;
  current_.reset();
  currentRow_ = -1;
}

void Courier::RemoveKnownMessage(int number, KnownMessage &known) {
  if (!known.Kept) {
    // Filed while removal was off: its copy is kept now.
    Retrieve(*current_, number);
    KeepCopy(*current_);
    known.Kept = true;
    state_->Save(known);
  }
  {
    NetworkStep net(inNetwork_);
    session_->MarkHandled(number);
  }
  observer_.SetRowMark(number - 1, RowMark::Marked);
}

void Courier::SaveState(KnownMessage &entry) {
  entry.LastTry = Now();
  entry.Synced = false;
  state_->Save(entry);
  stateWritten_ = true;
}

void Courier::NoteFailure(const std::string &text) {
  if (!pending_)
    return;
  try {
    pending_->Outcome = MessageOutcome::Failed;
    ++pending_->Tries;
    pending_->LastError = text;
    SaveState(*pending_);
  } catch (const std::exception &) {
    // Without the note the message is tried again at every check.
  }
  pending_.reset();
}

void Courier::Retrieve(TIdMessage &message, int number) {
  message.ResetMessage();
  bool fetched = false;
  {
    NetworkStep net(inNetwork_);
    fetched = session_->FetchMessage(number, spool_);
  }
  // A refused RETR leaves the message empty, and the view shows it so.
  if (fetched) {
    spool_.ReadInto(message, false);
    ++FetchedCount;
  }
}

void Courier::RetrieveAndShow(TIdMessage &message, int number) {
  const std::string remembered = observer_.StatusText();
  observer_.ShowBusy(true);
  observer_.ShowStatus(Cp1251("Восстановленное сообщение \"n/a\""));
  Retrieve(message, number);
  observer_.ShowMessageView(ViewOf(message, true));
  observer_.ShowStatus(Cp1251("Декодированное вложение (") + std::to_string(message.Parts.Count()) + ")");
  observer_.ShowStatus(remembered);
  observer_.ShowBusy(false);
}

void Courier::ProcessAttachments(TIdMessage &message, int number) {
  const std::string remembered = observer_.StatusText();
  observer_.ShowBusy(true);
  Routing.BeginMessage(message);
  observer_.ShowStatus(Cp1251("Декодированное вложение (") + std::to_string(message.Parts.Count()) + ")");
  for (int i = 0; i < message.Parts.Count(); ++i)
    if (const auto *text = dynamic_cast<const TIdText *>(&message.Parts[i]))
      observer_.ShowTextPart(BodyTextAsUtf8(text->Body, text->ContentType()));
  // A forwarded message is filed like any attachment, and the attachments
  // inside it follow it, filed as the outer message's.
  for (const TIdAttachment *attachment : AttachmentsForRouting(message)) {
    EmptyDirectory(dirs_.TempDir);
    observer_.ShowAttachmentPanel();
    const std::string name = AttachmentName(*attachment);
    if (IsUnsafeFileName(name))
      continue;
    const std::string staged = dirs_.TempDir + name;
    // The message is the courier's own; the look-up only hands out read-only parts.
    StageAttachment(const_cast<TIdAttachment &>(*attachment), staged);
    RemoveExecuteBits(staged);
    const std::string ext = ExtensionOf(name);
    if (ext == ".ZIP" || ext == ".RAR") {
      const std::string problem = Unpacking.UnpackAndRoute(staged, ext == ".RAR");
      if (!problem.empty())
        Report(ArchiveProblems, ProblemKey(message, number) + "\n" + name,
               {number, DecodeKoi8Word(message.Subject), name + ": " + problem});
      continue;
    }
    Routing.RouteFile(staged);
    if (FileExists(staged))
      DeleteFileAt(staged);
  }
  observer_.ShowStatus(remembered);
  observer_.ShowBusy(false);
}

void Courier::StoreHashes() {
  table_.SetFileHashes(hashes_.Finish());
}

void Courier::KeepCopy(TIdMessage &message) {
  // The copy is written whole under a hidden name first, so that a kept
  // copy is never a part of a message. One equal to it kept by an earlier
  // download of the same message is not written twice.
  const std::string part = PartCopyPath();
  message.WriteToFile(part);
  std::string path = dirs_.DeleteDir + "DMsg.eml";
  for (int n = 1; FileExists(path); ++n) {
    if (SameContents(part, path)) {
      DeleteFileAt(part);
      return;
    }
    path = dirs_.DeleteDir + "C" + std::to_string(n) + "_DMsg.eml";
  }
  if (const int error = MoveFileNoReplace(part, path)) {
    DeleteFileAt(part);
    ThrowFilingError(Cp1251("Не удалось сохранить копию письма"), path, error);
  }
  Written.Add(dirs_.DeleteDir);
}

bool Courier::RemoveRoutedMessage(TIdMessage &message, int number) {
  // A message whose files were all filed by an earlier download (its marks
  // were undone, or the session was lost before the QUIT) counts as routed
  // too: otherwise it would stay on the server for good.
  const bool due = DeleteRouted || (pending_ && LeaveExpired(*pending_));
  if (!due || !(Routing.MessageRouted || Routing.FiledEarlier))
    return false;
  KeepCopy(message);
  {
    NetworkStep net(inNetwork_);
    session_->MarkHandled(number);
  }
  // The row shows the mark like one made by hand.
  observer_.SetRowMark(number - 1, RowMark::Marked);
  observer_.ClearMessageView();
  return true;
}

void Courier::SelectRow(int row) {
  if (running_ || row < 0 || row >= rowCount_)
    return;
  if (row != currentRow_ || !current_) {
    if (!session_->IsOpen()) {
      observer_.ShowStatus(Cp1251("Сообщение не загружено: нет соединения с сервером"));
      return;
    }
    // Only the message shown is held: another one is fetched again. The
    // fetch waits on the network, so no cycle may start meanwhile.
    struct Busy {
      bool &flag;
      explicit Busy(bool &f) : flag(f) { flag = true; }
      ~Busy() { flag = false; }
    } busy(running_);
    CurrentMessage = nullptr;
    current_ = std::make_unique<TIdMessage>();
    currentRow_ = row;
    CurrentMessage = current_.get();
    try {
      Retrieve(*current_, row + 1);
    } catch (...) {
      if (inNetwork_) { // the session is out of step: it ends without QUIT
        inNetwork_ = false;
        session_->Drop();
      }
      throw;
    }
  }
  observer_.ShowBusy(true);
  observer_.ShowStatus(Cp1251("Сведения о сообщении \"n/a\""));
  observer_.ShowMessageView(ViewOf(*current_, false));
  observer_.ShowBusy(false);
}

void Courier::DisconnectExecute() {
  if (running_ || !session_->IsOpen())
    return;
  try {
    session_->UndoMarks();
  } catch (const EIdException &) {
    observer_.ShowStatus(Cp1251("Ваш POP сервер - недоступен"));
  }
  // After a failed RSET the QUIT may still commit the marks: what they
  // stand for is flushed first all the same.
  CommitMarks();
  observer_.ShowConnected(false);
}

bool Courier::QuitExecute() {
  if (running_ || !session_->IsOpen())
    return false;
  const bool confirmed = CommitMarks();
  observer_.ShowConnected(false);
  return confirmed;
}

void Courier::DeleteExecute(int row) {
  if (running_ || row < 0 || row >= rowCount_)
    return;
  observer_.ShowBusy(true);
  session_->MarkHandled(row + 1);
  observer_.SetRowMark(row, RowMark::Marked);
  observer_.ShowBusy(false);
}

void Courier::DeleteAllExecute() {
  if (running_)
    return;
  for (int row = 0; row < rowCount_; ++row) {
    observer_.ShowBusy(true);
    session_->MarkHandled(row + 1);
    observer_.SetRowMark(row, RowMark::MarkedAll);
    observer_.ShowBusy(false);
  }
}

void Courier::Report(std::vector<MessageProblem> &list, const std::string &key, MessageProblem problem) {
  if (reported_.insert(key).second)
    list.push_back(std::move(problem));
}

} // namespace mv
