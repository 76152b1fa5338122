#include "desk/Router.h"

#include "config/RoutingRules.h"
#include "desk/FileHasher.h"
#include "desk/FilingError.h"
#include "desk/Texts.h"
#include "mime/Koi8.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Sha256.h"
#include "platform/SyncBatch.h"
#include "records/ProtocolTable.h"

namespace mv {
namespace {

// The protocol's comment: the file name and this.
const std::string kCommentTail = Cp1251(" извлечен из письма");

std::string AsideName(const std::string &dir, int k, const std::string &name) {
  return dir + "C" + std::to_string(k) + "_" + name;
}

// Keeps the protocol's write transaction to the file moves made inside it:
// whatever leaves before Commit rolls it back.
class WriteScope {
public:
  explicit WriteScope(ProtocolTable &table) : table_(table) { table_.BeginWrite(); }
  ~WriteScope() {
    if (!done_)
      table_.Rollback();
  }
  void Commit() {
    table_.Commit();
    done_ = true;
  }

private:
  ProtocolTable &table_;
  bool done_ = false;
};

} // namespace

std::string SenderAddress(const TIdMessage &message) {
  std::string text = message.From.Text();
  const std::size_t open = text.find('<');
  if (open != std::string::npos) {
    const std::size_t close = text.find('>', open);
    if (close != std::string::npos && close > open + 1)
      return text.substr(open + 1, close - open - 1);
  }
  return text;
}

bool IsUnsafeFileName(const std::string &name) {
  if (name.empty() || name.find_first_of("/\\?!") != std::string::npos)
    return true;
  return name.find_first_not_of(". ") == std::string::npos;
}

void Router::BeginMessage(TIdMessage &message) {
  message_ = &message;
  RoutedNames.clear();
  DateShiftCount = 0;
  MessageRouted = false;
  FiledEarlier = false;
  RecordedRows.clear();
}

bool Router::RouteFile(const std::string &staged) {
  const std::optional<RoutingRule> rule =
      ChooseRule(ReadRoutingRules(dirs_.BaseDir), FileNamePart(staged), SenderAddress(*message_));
  return rule && FileInto(staged, *rule);
}

bool Router::FileInto(const std::string &staged, const RoutingRule &rule) {
  const std::string &directory = rule.Directory;
  const std::string dir = directory.back() == '/' ? directory : directory + "/";
  if (const int error = MakeDirectories(dir))
    ThrowFilingError(Cp1251("Не удалось создать каталог"), dir, error);
  const std::string name = FileNamePart(staged);
  const std::string target = dir + name;

  // A second file of this name in this message takes a later time, so that
  // its row differs from the first one's.
  if (IsRoutedName(name) && DateShiftCount < kMaxDateShifts) {
    ++DateShiftCount;
    message_->Date += kDateShift;
  }
  RoutedNames.push_back(name);

  if (const std::optional<std::string> filed = FiledCopyOf(staged, dir, name)) {
    FiledEarlier = true;
    if (!table_.HasRowForDir(*filed)) { // moved by a run that ended before its row was written
      WriteScope write(table_);
      Record(FileNamePart(*filed), *filed, rule.Number);
      write.Commit();
      NoteWritten(dir);
    }
    return false;
  }

  WriteScope write(table_);
  if (FileExists(target)) {
    // The older file of that name is pushed aside, its rows with it, and the
    // newest takes the plain name.
    int k = 1;
    while (FileExists(AsideName(dir, k, name)))
      ++k;
    const std::string aside = AsideName(dir, k, name);
    if (const int error = MoveFileNoReplace(target, aside))
      ThrowFilingError(Cp1251("Не удалось переименовать файл"), target, error);
    table_.MoveRowsToDir(target, aside);
    if (const int error = MoveFileNoReplace(staged, target)) {
      MoveFileNoReplace(aside, target);
      ThrowFilingError(Cp1251("Не удалось сохранить файл"), target, error);
    }
  } else {
    MoveOrThrow(staged, target);
  }
  try {
    Record(name, target, rule.Number);
    write.Commit();
  } catch (...) {
    // The file is in place; the next check finds it by its bytes and writes
    // the row then. The message stays on the server until that has happened.
    NoteWritten(dir);
    throw;
  }
  if (Written)
    Written->AddFile(target);
  NoteWritten(dir);
  MessageRouted = true;
  if (OnFiled)
    OnFiled(target);
  return true;
}

std::optional<std::string> Router::FiledCopyOf(const std::string &staged, const std::string &dir,
                                               const std::string &name) const {
  const std::string target = dir + name;
  if (SameContents(staged, target))
    return target;
  // The pushed-aside files are looked at even when the plain name is gone
  // (a run stopped between pushing one aside and filing the new one).
  for (int k = 1;; ++k) {
    const std::string aside = AsideName(dir, k, name);
    if (!FileExists(aside))
      return std::nullopt;
    if (SameContents(staged, aside))
      return aside;
  }
}

void Router::MoveOrThrow(const std::string &from, const std::string &to) {
  if (const int error = MoveFileNoReplace(from, to))
    ThrowFilingError(Cp1251("Не удалось сохранить файл"), to, error);
}

void Router::Record(const std::string &name, const std::string &target, int ruleNumber) {
  ProtocolRecord row;
  row.FDate = DayOf(message_->Date);
  row.FTime = SecondsOfDay(message_->Date);
  row.FName = name;
  row.FDir = target;
  row.FFrom = SenderAddress(*message_);
  row.FTema = DecodeKoi8Word(message_->Subject);
  row.FComment = name + kCommentTail;
  // The audit trail: enough to tell later whether the file is still the
  // document that came, and where it came from.
  row.FSize = FileSize(target);
  if (!Hashes)
    row.FSha256 = Sha256OfFile(ToDiskPath(target));
  row.FMessageId = message_->MessageId;
  row.FMailbox = Mailbox;
  row.FRule = ruleNumber;
  const std::int64_t written = table_.AppendRecord(row);
  RecordedRows.push_back(written);
  if (Hashes)
    Hashes->Add(written, target);
}

void Router::NoteWritten(const std::string &dir) {
  if (Written) {
    Written->Add(dir);
    Written->Add(table_.TableName());
  }
}

bool Router::IsRoutedName(const std::string &name) const {
  for (const std::string &routed : RoutedNames)
    if (SameText1251(routed, name))
      return true;
  return false;
}

} // namespace mv
