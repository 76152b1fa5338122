#pragma once
// Routing: files one staged file through the rules of FilePath.ini into its
// target directory and records it in the protocol table. The first rule whose
// file mask and sender mask match decides: a file that cannot be put there is
// an error (EFilingError), never a reason to try the next rule.
//
// Filing is idempotent by content: a staged file whose bytes equal those of
// the file of its name in the target directory (or of one of that name pushed
// aside there, "C<k>_name") counts as filed already, and only a missing
// protocol row is written. So a message downloaded again (its deletion marks
// lost, a run killed between the move and the row, a protocol that was
// locked) never leaves a second copy, and two identical files of one message
// are filed once. A different file of the same name pushes the older one
// aside, its protocol rows following it, and takes the plain name.
#include "config/Config.h"
#include "config/WorkingDirs.h"
#include "mime/IdMessage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ProtocolTable;

namespace mv {

class FileHasher;
class SyncBatch;

// The sender address a rule's address mask is tested against: the text
// between the first "<" and the first ">" when there is one, else the whole
// text of the From address.
std::string SenderAddress(const TIdMessage &message);

// A decoded attachment name that must not be staged: empty, holding a path
// separator, "?" or "!", or made only of dots and blanks ("." and "..").
bool IsUnsafeFileName(const std::string &name);

class Router {
public:
  // Second files of one name in one message shift the message date by this
  // much (7 minutes 12 seconds), at most kMaxDateShifts times, so that their
  // protocol rows differ in time.
  static constexpr double kDateShift = 0.005;
  static constexpr int kMaxDateShifts = 100;

  Router(const WorkingDirs &dirs, ProtocolTable &table) : dirs_(dirs), table_(table) {}

  // Starts a message: empties RoutedNames and the flags.
  void BeginMessage(TIdMessage &message);

  // Applies the rules to the file staged in TempDir. Returns true when the
  // file was filed now; false when no rule matches or the file was found
  // filed already (FiledEarlier). Raises EFilingError, or the protocol's
  // error, when the first matching rule cannot file or record it; the staged
  // file then stays where it is.
  bool RouteFile(const std::string &staged);

  // Per message: the names met so far, the date shifts made, whether a
  // file was filed and recorded now, and whether one was found filed
  // already.
  std::vector<std::string> RoutedNames;
  int DateShiftCount = 0;
  bool MessageRouted = false;
  bool FiledEarlier = false;
  // The protocol rows written for the message (FInc).
  std::vector<std::int64_t> RecordedRows;

  // The mailbox the messages come from, as the protocol records it.
  std::string Mailbox;

  // Told of every file filed, with its target path.
  std::function<void(const std::string &target)> OnFiled;
  // Gets every directory a file was filed into or recorded from, for the
  // flush before the server deletes the message (none when unset).
  SyncBatch *Written = nullptr;
  // Hashes filed files for the audit trail meanwhile; its owner stores the
  // hashes (unset: each file is hashed as its row is written).
  FileHasher *Hashes = nullptr;

private:
  bool FileInto(const std::string &staged, const RoutingRule &rule);
  // The file of this name (plain or pushed aside) in dir with the staged bytes.
  std::optional<std::string> FiledCopyOf(const std::string &staged, const std::string &dir,
                                         const std::string &name) const;
  void MoveOrThrow(const std::string &from, const std::string &to);
  void Record(const std::string &name, const std::string &target, int ruleNumber);
  void NoteWritten(const std::string &dir);
  bool IsRoutedName(const std::string &name) const;

  const WorkingDirs &dirs_;
  ProtocolTable &table_;
  TIdMessage *message_ = nullptr;
};

} // namespace mv
