#pragma once
// A mailbox on a POP3 server (RFC 1939): STAT and LIST, UIDL for the ids,
// TOP n 0 and RETR n, DELE marks that the QUIT commits and RSET undoes.
#include "desk/MailboxSession.h"
#include "net/IdPOP3.h"

namespace mv {

class Pop3Session : public MailboxSession {
public:
  explicit Pop3Session(TIdPOP3 &pop3) : pop3_(pop3) {}

  void Open(const MailSettings &settings) override;
  bool IsOpen() override { return pop3_.IsConnected(); }
  int Count() override { return pop3_.CountMessages(); }
  std::int64_t TotalSize() override { return pop3_.MailboxSize(); }
  const std::vector<std::int64_t> &Sizes() const override { return pop3_.ListedSizes(); }
  std::int64_t SizeOf(int number) override { return pop3_.MessageSize(number); }
  bool UniqueIds(std::vector<std::string> &ids) override { return pop3_.UniqueIds(ids); }
  std::string Name() const override { return name_; }
  std::string StateKey() const override { return stateKey_; }
  void FetchHeaders(int number, MessageSpool &spool) override;
  bool FetchMessage(int number, MessageSpool &spool) override;
  void MarkHandled(int number) override { pop3_.DeleteMessage(number); }
  bool Commit() override { return pop3_.Quit(); }
  void UndoMarks() override { pop3_.ResetDeletions(); }
  void Drop() override { pop3_.DropConnection(); }

private:
  TIdPOP3 &pop3_;
  std::string name_, stateKey_;
};

} // namespace mv
