#pragma once
// The POP3 client (RFC 1939) as the courier uses it: USER/PASS log-in,
// STAT, LIST, TOP n 0, RETR, DELE, RSET and QUIT. Replies are mapped to
// codes: 1 for "+OK", 2 for "-ERR".
#include "mime/IdMessage.h"
#include "net/ConnectionLines.h"
#include "net/IdTCPClient.h"

#include <cstdint>
#include <functional>
#include <string>

// A multi-line answer (LIST, UIDL) broke off before its end line; the
// connection has been closed.
class EIdPOP3ListBroken : public EIdException {
public:
  using EIdException::EIdException;
};

enum class TIdPop3Status { Ok, Err, Unrecognized };

// The status of a reply by its code word: "+OK" or "-ERR" in any letter case;
// anything else (such as "+OK2") is no status.
TIdPop3Status ClassifyPop3Status(const std::string &textCode);

class TIdPOP3 : public TIdTCPClient {
public:
  static constexpr int OkCode = 1;
  static constexpr int ErrCode = 2;

  // Port 110; 1024-byte receives and a failure on over-long lines, as the
  // courier runs it.
  TIdPOP3();

  std::string Username;
  std::string Password;

  // TCP connect (with TLS as TLS asks: from the first byte, or by STLS after
  // the greeting), greeting, USER, PASS. A server that refuses STLS fails the
  // connect before the user name is sent. A failure after the TCP connect
  // sends QUIT (when the link still works) and closes before it propagates.
  void Connect(int timeout = IdTimeoutDefault) override;
  // Reads a status line and maps "+OK"/"-ERR" (any case) to 1/2; anything else
  // raises "Unrecognized POP3 Response Header:\n\"...\"".
  using TIdTCPClient::ReadReply;
  int ReadReply(const std::vector<int> &accepted) override;

  // More messages than any real mailbox holds: a STAT or LIST answer beyond
  // it comes from a broken or hostile server and ends the session's use.
  static constexpr int MaxMessages = 1000000;

  // STAT: the number of messages; raises above MaxMessages.
  int CountMessages();
  // LIST: the sum of the listed sizes, or -1 when anything failed. A list
  // that breaks off closes the connection (it is out of step with the
  // server); one that runs past MaxMessages lines closes it and raises.
  std::int64_t MailboxSize();
  // The sizes LIST gave, by message number (element n - 1; -1 for a number
  // the list did not name), as the last MailboxSize read them.
  const std::vector<std::int64_t> &ListedSizes() const { return listedSizes_; }
  // UIDL (RFC 1939): every message's unique id by message number (element
  // n - 1; empty for a number the list did not name). False, the session
  // going on, when the server refuses the command. A list that breaks off or
  // runs past MaxMessages lines closes the connection and raises.
  bool UniqueIds(std::vector<std::string> &ids);
  // LIST n: the size, or -1 when the reply has none.
  int MessageSize(int number);
  // TOP n 0 and the header reading.
  bool RetrieveHeaders(int number, TIdMessage &message);
  // RETR n and the message reading; false (nothing read) on "-ERR".
  bool RetrieveMessage(int number, TIdMessage &message);
  bool DeleteMessage(int number);
  bool ResetDeletions();
  // QUIT without waiting for the reply, then close.
  void Disconnect() override;
  // QUIT, waiting for the reply (as long as ReadTimeout allows), then close.
  // True only when the server confirmed it with "+OK": then, and only then,
  // the deletion marks of the session are known to be committed.
  bool Quit();
  // Closes without QUIT: after a failure, so that no deletion mark of the
  // session is committed, and for a session that is already dead.
  void DropConnection();

private:
  void SwitchToTLS();
  // Reads the lines of a multi-line answer up to its end line, giving each
  // "n text" line's number and text; see UniqueIds for the failures.
  void ReadNumberedList(const std::string &command,
                        const std::function<void(int, const std::string &)> &take);

  std::vector<std::int64_t> listedSizes_;

  // The messages' lines come off this connection.
  TIdConnectionLines FLines{*this};
};
