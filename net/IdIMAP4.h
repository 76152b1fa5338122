#pragma once
// The IMAP4rev1 client (RFC 3501) as a courier needs it: log-in (LOGIN or
// AUTHENTICATE PLAIN) over plain TCP, TLS from the first byte or STARTTLS;
// select a folder, list its UIDs, fetch sizes and headers, stream one
// message to a sink, move messages to another folder (MOVE, or COPY + STORE
// \Deleted + EXPUNGE where MOVE is missing), create folders, wait for new
// mail with IDLE. Folder names, user name and password are Windows-1251
// here; on the wire names are modified UTF-7 and credentials UTF-8.
//
// A tagged NO or BAD raises EIdImapReplyError, a subclass of
// EIdProtocolReplyError as the POP3 refusals, so a refusal can be told from
// a broken connection (socket errors, timeouts, EIdImapMalformedResponse).
#include "net/IdTCPClient.h"
#include "net/ImapResponse.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TIdStream;
class TImapCommand;

// A tagged NO (ReplyErrorCode 2) or BAD (3). The text is the server's text
// after the status, the response code in brackets included, with CR LF.
class EIdImapReplyError : public EIdProtocolReplyError {
public:
  using EIdProtocolReplyError::EIdProtocolReplyError;
};

// A message larger than the caller's limit. The connection is closed: the
// rest of the message is still on its way and the session is out of step.
class EIdImapMessageTooLarge : public EIdException {
public:
  using EIdException::EIdException;
};

// The server ended the session (an untagged BYE outside LOGOUT).
class EIdImapServerClosed : public EIdException {
public:
  using EIdException::EIdException;
};

// What SELECT or EXAMINE and later untagged responses tell of the folder.
struct TImapMailboxStatus {
  std::uint32_t Exists = 0;
  std::uint32_t Recent = 0;
  std::uint32_t UidValidity = 0; // 0: the server sent none
  std::uint32_t UidNext = 0;     // 0: the server sent none
  bool ReadOnly = false;
};

struct TImapHeaderInfo {
  std::uint32_t Uid = 0;
  std::int64_t Size = -1; // RFC822.SIZE, -1 when missing
  std::string Header;     // the header lines with their CR LF and the empty line after them
};

class TIdIMAP4 : public TIdTCPClient {
public:
  static constexpr int NoCode = 2;
  static constexpr int BadCode = 3;
  static constexpr int DefaultPort = 143;
  static constexpr int DefaultTLSPort = 993;

  TIdIMAP4();

  std::string Username;
  std::string Password;

  // TCP connect (TLS as TLS asks: from the first byte, or by STARTTLS after
  // the greeting; a refusal of STARTTLS fails before any credential is
  // sent), greeting, capabilities, log-in. AUTHENTICATE PLAIN when the server
  // offers it or forbids LOGIN, else LOGIN. A failure after the TCP connect
  // closes the connection before it propagates.
  void Connect(int timeout = IdTimeoutDefault) override;
  // LOGOUT without waiting for the answer, then close.
  void Disconnect() override;
  // LOGOUT, waiting for the server's OK (as long as ReadTimeout allows),
  // then close. True when the server confirmed it.
  bool Logout();
  // Closes without a word to the server; never raises.
  void DropConnection();

  // Whether the server announced the capability last time it named them.
  bool HasCapability(std::string_view name) const;
  // CAPABILITY: asks the server afresh.
  void RefreshCapabilities();

  // SELECT (read-write) or EXAMINE (read-only) of a folder.
  TImapMailboxStatus Select(const std::string &mailbox);
  TImapMailboxStatus Examine(const std::string &mailbox);
  // The selected folder as last reported (EXISTS and EXPUNGE keep it current).
  const TImapMailboxStatus &Mailbox() const { return FMailbox; }

  // UID SEARCH ALL: every UID of the selected folder, ascending.
  std::vector<std::uint32_t> SearchAllUids();
  // UID SEARCH UID first:*: the UIDs from first on, ascending. ("first:*"
  // always matches the highest UID, even below first; that one is left out.)
  std::vector<std::uint32_t> SearchUidsFrom(std::uint32_t first);
  // UID FETCH (UID RFC822.SIZE BODY.PEEK[HEADER]) of the UIDs, in the
  // server's order; UIDs the folder no longer has are missing.
  std::vector<TImapHeaderInfo> FetchHeaders(const std::vector<std::uint32_t> &uids);
  // UID FETCH 1:* (UID RFC822.SIZE): every message of the selected folder,
  // its UID and size (-1 when the server gave none), ascending by UID.
  std::vector<std::pair<std::uint32_t, std::int64_t>> FetchAllSizes();
  // UID FETCH uid BODY.PEEK[]: the message's bytes are written to sink as
  // they arrive, never held whole. Returns the bytes written, or -1 when the
  // folder has no such UID. A message above maxBytes raises
  // EIdImapMessageTooLarge before anything is written.
  std::int64_t FetchMessage(std::uint32_t uid, TIdStream &sink, std::int64_t maxBytes);
  // The same into a file (Windows-1251 path), created or replaced; removed
  // again when the fetch fails.
  std::int64_t FetchMessageToFile(std::uint32_t uid, const std::string &path, std::int64_t maxBytes);

  // LIST "" mailbox: whether the folder exists.
  bool MailboxExists(const std::string &mailbox);
  // CREATE.
  void CreateMailbox(const std::string &mailbox);
  // CREATE when LIST does not find the folder.
  void EnsureMailbox(const std::string &mailbox);
  // Moves the messages to the folder: UID MOVE when offered, else UID COPY,
  // UID STORE +FLAGS.SILENT (\Deleted) and UID EXPUNGE (with UIDPLUS) or
  // EXPUNGE.
  void MoveMessages(const std::vector<std::uint32_t> &uids, const std::string &mailbox);

  // IDLE until the server reports new messages (EXISTS or RECENT), timeoutMs
  // passes or `keepWaiting` (asked at least every kIdleCheckMs) says no more,
  // then DONE. True when new messages were reported.
  static constexpr int kIdleCheckMs = 200;
  bool Idle(int timeoutMs, const std::function<bool()> &keepWaiting = {});
  // NOOP: lets the server report changes of the selected folder.
  void Noop();

private:
  using Untagged = std::function<void(const TImapResponse &)>;
  std::string NextTag();
  // Sends the command (waiting for "+" before each synchronising literal),
  // then reads responses up to its tagged one. Untagged responses update the
  // session's state and then go to `seen`. NO/BAD raise.
  TImapResponse Execute(const TImapCommand &command, const Untagged &seen = {});
  void SendCommand(const std::string &tag, const TImapCommand &command, const Untagged &seen);
  TImapResponse AwaitTagged(const std::string &tag, const Untagged &seen);
  // Reads up to the server's "+" for the command: true then, false when the
  // command ended at once with OK; NO or BAD raise.
  bool AwaitContinuation(const std::string &tag, const Untagged &seen);
  // Reads one response: lines and the literals they announce. With a body
  // sink set, a literal announced after "BODY[]" goes to the sink instead.
  TImapResponse ReadResponse();
  TImapResponse ReadWholeResponse();
  void Absorb(const TImapResponse &response);
  // A response out of step with the session: the connection is closed, as
  // nothing read after it could be trusted, and EIdImapMalformedResponse raised.
  [[noreturn]] void Broken(const std::string &what);
  [[noreturn]] void RaiseRefusal(const TImapResponse &response);
  void ReadGreeting();
  void StartTLSCommand();
  void LogIn();
  void TakeCapabilities(const TImapResponse &response);
  TImapMailboxStatus Open(const char *command, const std::string &mailbox);
  std::vector<std::uint32_t> SearchUids(const std::string &criteria);
  // Passes `count` bytes of the connection to `store` piece by piece.
  void ReadCounted(std::uint64_t count, const std::function<void(std::string_view)> &store);

  int FTagCounter = 0;
  std::vector<std::string> FCapabilities;
  TImapMailboxStatus FMailbox;
  bool FLoggingOut = false;
  // Set for the time of a body fetch.
  TIdStream *FBodySink = nullptr;
  std::int64_t FBodyLimit = 0;
  std::int64_t FBodyBytes = -1;
};
