#pragma once
// A folder on an IMAP server: its messages numbered in UID order for the
// session, their ids "UIDVALIDITY.UID" (a folder made anew gets another
// UIDVALIDITY, so none of its messages is taken for one handled before),
// headers and whole messages streamed into the spool, and handled messages
// moved to the done folder (created when missing) when the session is
// committed, not deleted: the user sees what was handled and can move it
// back. Between checks the session can wait for new mail (IDLE).
#include "desk/MailboxSession.h"
#include "net/IdIMAP4.h"

#include <cstdint>
#include <vector>

namespace mv {

// The server, the credentials, the security and the time limits of the
// settings, onto a client that is not connected.
void ConfigureImapClient(TIdIMAP4 &imap, const ImapSettings &settings);

class ImapSession : public MailboxSession {
public:
  TIdIMAP4 IMAP;

  void Open(const MailSettings &settings) override;
  bool IsOpen() override { return IMAP.IsConnected(); }
  int Count() override;
  std::int64_t TotalSize() override { return total_; }
  const std::vector<std::int64_t> &Sizes() const override { return sizes_; }
  std::int64_t SizeOf(int number) override;
  bool UniqueIds(std::vector<std::string> &ids) override;
  std::string Name() const override { return name_; }
  std::string StateKey() const override { return stateKey_; }
  void FetchHeaders(int number, MessageSpool &spool) override;
  bool FetchMessage(int number, MessageSpool &spool) override;
  void MarkHandled(int number) override;
  bool Commit() override;
  void UndoMarks() override { moves_.clear(); }
  void Drop() override;
  bool CanWaitForNewMail() const override { return true; }
  bool WaitForNewMail(int timeoutMs, const std::function<bool()> &keepWaiting) override {
    return IMAP.Idle(timeoutMs, keepWaiting);
  }

private:
  std::uint32_t UidOf(int number) const;

  std::string doneFolder_, name_, stateKey_;
  std::uint32_t uidValidity_ = 0;
  std::vector<std::uint32_t> uids_;
  std::vector<std::int64_t> sizes_;
  std::int64_t total_ = -1;
  std::vector<std::uint32_t> moves_; // handled, moved at the commit
  bool movesIntoItself_ = false;     // the done folder is the folder read ("INBOX" in any case)
};

} // namespace mv
