#pragma once
// The courier's view of a mailbox on a server, whatever protocol reaches it:
// the messages of a session numbered from 1, their sizes, ids that stay each
// message's own from session to session (when the server gives them), their
// headers and whole texts spooled as message files, and marks that take
// effect when the session is committed.
#include "config/Config.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mv {

class MessageSpool;

// How long one wait for new mail may last before it is begun anew: servers
// end an IDLE after 30 minutes of silence, and some routers forget a quiet
// connection sooner.
inline constexpr int kNewMailWaitRenewalMs = 25 * 60 * 1000;

class MailboxSession {
public:
  virtual ~MailboxSession() = default;

  // Connects and logs in with the settings (and opens the folder).
  virtual void Open(const MailSettings &settings) = 0;
  virtual bool IsOpen() = 0;

  // The number of messages, and the size of each (read at once where the
  // protocol lists them together). Raises past what a mailbox can hold.
  virtual int Count() = 0;
  // The sum of the sizes, -1 when unknown.
  virtual std::int64_t TotalSize() = 0;
  // The sizes by number (element n - 1, -1 when unknown), as last listed.
  virtual const std::vector<std::int64_t> &Sizes() const = 0;
  // The size the server states for one message, -1 when unknown.
  virtual std::int64_t SizeOf(int number) = 0;
  // Every message's id by number (element n - 1); false when the server
  // gives none, the session going on.
  virtual bool UniqueIds(std::vector<std::string> &ids) = 0;

  // The mailbox as the protocol records it ("pop3://user@host:port"), and as
  // its remembered state is kept (the same without what may change without
  // the mailbox changing, such as the port).
  virtual std::string Name() const = 0;
  virtual std::string StateKey() const = 0;

  // The header (raises on a refusal) or the whole message (false, nothing
  // spooled, on a refusal) into the spool.
  virtual void FetchHeaders(int number, MessageSpool &spool) = 0;
  virtual bool FetchMessage(int number, MessageSpool &spool) = 0;

  // Marks a message as handled: it leaves the mailbox when the session is
  // committed.
  virtual void MarkHandled(int number) = 0;
  // Ends the session so that its marks take effect; true when the server
  // confirmed that. Closes in any case.
  virtual bool Commit() = 0;
  // Undoes the marks of the session (it stays open).
  virtual void UndoMarks() = 0;
  // Closes without committing anything: after a failure, and for a session
  // that is already dead.
  virtual void Drop() = 0;

  // Between checks: waits up to timeoutMs for the server to announce new
  // mail, asking keepWaiting (when given) every fraction of a second whether
  // to go on; true when the server announced some. A protocol that cannot
  // tell returns false at once.
  virtual bool CanWaitForNewMail() const { return false; }
  virtual bool WaitForNewMail(int /*timeoutMs*/, const std::function<bool()> & /*keepWaiting*/) {
    return false;
  }
};

} // namespace mv
