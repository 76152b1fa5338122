/*
 * Runs an IMAP session over the TCP client. Each command gets a fresh tag and is sent by
 * SendCommand, which pauses for the server's "+" before synchronising literals; AwaitTagged then
 * reads responses up to that tag. Every untagged response passes through Absorb, which keeps the
 * capabilities and the selected folder's counters current, before the caller's callback sees it.
 * ReadWholeResponse builds a response from lines and their announced literals within size limits,
 * and during FetchMessage it streams the body literal straight into the sink. Any failure while
 * reading, and any response out of step, closes the connection.
 */
#include "net/IdIMAP4.h"

#include "mime/IdCoderMIME.h"
#include "net/ImapCommand.h"
#include "net/ImapMailboxName.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IdStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {
// Every malformed-response error goes through here, so all of them share one prefix.
[[noreturn]] void RaiseMalformed(const std::string &what) {
  throw EIdImapMalformedResponse("Malformed IMAP response: " + what);
}

// "BODY[]" right before the literal that a line announces at its end.
bool AnnouncesBody(std::string_view line) {
  // This is called only on lines that end in an announced literal, so rfind finds its brace.
  // Example: "* 3 FETCH (UID 9 BODY[] {5120}" trims to "...BODY[]", whose last six characters
  // match.
  const std::size_t open = line.rfind('{');
  std::string_view before = line.substr(0, open);
  while (!before.empty() && before.back() == ' ')
    before.remove_suffix(1);
  return before.size() >= 6 && mv::UpperAscii(before.substr(before.size() - 6)) == "BODY[]";
}

// The value after `name` in a FETCH list ("(UID 7 RFC822.SIZE 120 ...)"), or nullptr.
const TImapValue *FetchItem(const TImapResponse &response, std::string_view name) {
  // Items alternate name and value, so names sit at even indexes, and a trailing name without a
  // value never matches. Example: (UID 7 RFC822.SIZE 120) gives 120 for RFC822.SIZE.
  if (response.Data.empty() || response.Data.front().Kind != TImapValue::List)
    return nullptr;
  const std::vector<TImapValue> &items = response.Data.front().Items;
  for (std::size_t i = 0; i + 1 < items.size(); i += 2)
    if (items[i].IsAtom(name))
      return &items[i + 1];
  return nullptr;
}

std::uint32_t CodeNumber(const TImapResponse &response) {
  // The code argument is wrapped in an atom to reuse its 32-bit number parsing. An absent or
  // non-numeric argument yields 0, which TImapMailboxStatus reads as none sent.
  TImapValue value;
  value.Kind = TImapValue::Atom;
  value.Text = response.CodeArgument();
  return value.Number32().value_or(0);
}
} // namespace

TIdIMAP4::TIdIMAP4() {
  Port = DefaultPort;
  MaxLineAction = maException;
  // Message bodies arrive as one literal each and go to their sink piece by
  // piece: large receives mean few system calls for the socket and the sink.
  RecvBufferSize = 256 * 1024;
}

std::string TIdIMAP4::NextTag() {
  char tag[16];
  // The counter rises before formatting and wraps at four digits: the first tag is A0001, the
  // 10000th is A0000, and the 10001st is A0001 again.
  std::snprintf(tag, sizeof tag, "A%04d", ++FTagCounter % 10000);
  return tag;
}

bool TIdIMAP4::HasCapability(std::string_view name) const {
  // Capabilities are stored upper-cased, so the query is upper-cased too and matching ignores
  // case.
  const std::string wanted = mv::UpperAscii(name);
  return std::find(FCapabilities.begin(), FCapabilities.end(), wanted) != FCapabilities.end();
}

void TIdIMAP4::TakeCapabilities(const TImapResponse &response) {
  // Each announcement replaces the whole list rather than adding to it.
  FCapabilities.clear();
  if (response.Name == "CAPABILITY") {
    for (const TImapValue &value : response.Data)
      FCapabilities.push_back(mv::UpperAscii(value.Text));
    return;
  }
  // Otherwise the names are the argument of the bracketed response code, as one string separated
  // by spaces.
  std::string words = response.CodeArgument();
  for (std::size_t start = 0; start < words.size();) {
    // find returns npos for the last word, and min clamps that to the end of the string. Example:
    // "IMAP4rev1  IDLE" yields an empty word between the two spaces, skipped below, then IMAP4rev1
    // and IDLE.
    const std::size_t end = std::min(words.find(' ', start), words.size());
    if (end > start)
      FCapabilities.push_back(mv::UpperAscii(words.substr(start, end - start)));
    start = end + 1;
  }
}

void TIdIMAP4::Connect(int timeout) {
  TIdTCPClient::Connect(timeout);
  // An earlier session's capabilities and folder counters must not leak into this one.
  FCapabilities.clear();
  FMailbox = {};
  FLoggingOut = false;
  try {
    ReadGreeting();
  } catch (...) {
    // Without this, a failed greeting, TLS switch or log-in would leave the TCP connection open
    // halfway into a session.
    DropConnection();
    throw;
  }
}

void TIdIMAP4::ReadGreeting() {
  const TImapResponse greeting = ReadResponse();
  if (greeting.Kind != TImapResponse::Untagged || !greeting.IsStatus() || greeting.Name == "NO" ||
      greeting.Name == "BAD")
    RaiseMalformed("not a greeting");
  if (greeting.Name == "BYE")
    throw EIdImapServerClosed("The IMAP server refused the connection: " + greeting.Text);
  if (greeting.CodeName() == "CAPABILITY")
    TakeCapabilities(greeting);
  // STARTTLS comes before the PREAUTH return, so a pre-authenticated session is encrypted too when
  // it is asked for.
  if (TLS.Mode == TIdTLSOptions::tlsStartTLS)
    StartTLSCommand();
  if (greeting.Name == "PREAUTH")
    return;
  // The log-in method depends on the capabilities, so they are asked for only when neither the
  // greeting nor the TLS switch supplied them.
  if (FCapabilities.empty())
    RefreshCapabilities();
  LogIn();
}

// STARTTLS (RFC 3501 6.2.1). Asked for, it is never skipped: a server that
// refuses it ends the log-in before the credentials could go out in clear.
void TIdIMAP4::StartTLSCommand() {
  try {
    Execute(TImapCommand("STARTTLS"));
  } catch (const EIdImapReplyError &e) {
    throw EIdTLSError(
        mv::Utf8ToWin1251("Сервер IMAP отказался перейти на защищённое соединение (STARTTLS): ") +
        e.Message());
  }
  StartTLS();
  // What the server said before TLS may have been forged on the way.
  RefreshCapabilities();
}

void TIdIMAP4::LogIn() {
  const std::string user = mv::Win1251ToUtf8(Username);
  const std::string password = mv::Win1251ToUtf8(Password);
  TImapResponse done;
  // LOGINDISABLED also selects AUTHENTICATE PLAIN, since LOGIN would be refused.
  if (HasCapability("AUTH=PLAIN") || HasCapability("LOGINDISABLED")) {
    // The SASL PLAIN message is an empty authorization identity, NUL, the user, NUL and the
    // password, all base64-encoded.
    const std::string response = TIdEncoderMIME::EncodeString(std::string(1, '\0') + user + '\0' + password);
    TImapCommand command("AUTHENTICATE");
    command.Atom("PLAIN");
    // With SASL-IR the credentials ride on the command line; otherwise they follow the server's
    // "+".
    const bool initial = HasCapability("SASL-IR");
    if (initial)
      command.Atom(response);
    const std::string tag = NextTag();
    SendCommand(tag, command, {});
    if (!initial) {
      // A tagged OK before any continuation means the server skipped the exchange the credentials
      // belong to.
      if (!AwaitContinuation(tag, {}))
        Broken("OK before the credentials");
      WriteLine(response);
    }
    done = AwaitTagged(tag, {});
  } else {
    TImapCommand command("LOGIN");
    command.String(user).String(password);
    done = Execute(command);
  }
  // Servers usually announce more after the log-in (MOVE, UIDPLUS).
  if (done.CodeName() == "CAPABILITY")
    TakeCapabilities(done);
  else
    RefreshCapabilities();
}

void TIdIMAP4::RefreshCapabilities() {
  Execute(TImapCommand("CAPABILITY"));
}

void TIdIMAP4::SendCommand(const std::string &tag, const TImapCommand &command, const Untagged &seen) {
  // With LITERAL+ the whole command goes out in one write and no continuation is awaited; the flag
  // also chooses the literal form that Pieces produces.
  const bool nonSynchronising = HasCapability("LITERAL+");
  const std::vector<TImapCommand::Piece> pieces = command.Pieces(nonSynchronising);
  std::string pending = tag + " ";
  for (const TImapCommand::Piece &piece : pieces) {
    pending += piece.Text;
    if (!piece.HasLiteral)
      continue;
    // For a synchronising literal, the text so far, ending in the literal's announcement, is
    // flushed, and the server's "+" is awaited before the literal bytes are appended.
    if (!nonSynchronising) {
      WriteText(pending);
      pending.clear();
      if (!AwaitContinuation(tag, seen))
        Broken("OK before the rest of the command");
    }
    pending += piece.Literal;
  }
  WriteText(pending);
}

bool TIdIMAP4::AwaitContinuation(const std::string &tag, const Untagged &seen) {
  for (;;) {
    const TImapResponse response = ReadResponse();
    if (response.Kind == TImapResponse::Continuation)
      return true;
    if (response.Kind == TImapResponse::Tagged) {
      // A tagged response with another tag cannot belong to this exchange.
      if (response.Tag != tag)
        Broken("tag " + response.Tag + " instead of " + tag);
      if (response.Name != "OK")
        RaiseRefusal(response);
      return false;
    }
    // Untagged responses that arrive while waiting are absorbed and reported just as in
    // AwaitTagged.
    Absorb(response);
    if (seen)
      seen(response);
  }
}

TImapResponse TIdIMAP4::AwaitTagged(const std::string &tag, const Untagged &seen) {
  for (;;) {
    TImapResponse response = ReadResponse();
    // By the time the tagged response is awaited, everything the command needs has been sent, so a
    // "+" would answer nothing.
    if (response.Kind == TImapResponse::Continuation)
      Broken("an unasked continuation request");
    if (response.Kind == TImapResponse::Untagged) {
      Absorb(response);
      if (seen)
        seen(response);
      continue;
    }
    if (response.Tag != tag)
      Broken("tag " + response.Tag + " instead of " + tag);
    if (response.Name != "OK")
      RaiseRefusal(response);
    // A CAPABILITY code on the tagged OK, common after log-in, refreshes the list.
    if (response.CodeName() == "CAPABILITY")
      TakeCapabilities(response);
    return response;
  }
}

TImapResponse TIdIMAP4::Execute(const TImapCommand &command, const Untagged &seen) {
  const std::string tag = NextTag();
  SendCommand(tag, command, seen);
  return AwaitTagged(tag, seen);
}

void TIdIMAP4::RaiseRefusal(const TImapResponse &response) {
  // Example: NO [ALERT] Over quota becomes code 2 with the text "[ALERT] Over quota\r\n"; any
  // other non-OK name gives code 3.
  const std::string text = (response.Code.empty() ? "" : "[" + response.Code + "] ") + response.Text + "\r\n";
  throw EIdImapReplyError(response.Name == "NO" ? NoCode : BadCode, text);
}

void TIdIMAP4::Absorb(const TImapResponse &response) {
  // During Logout a BYE is the expected reply, so the connection is closed and an error raised
  // only outside it.
  if (response.Name == "BYE" && !FLoggingOut) {
    DropConnection();
    throw EIdImapServerClosed("The IMAP server closed the session: " + response.Text);
  }
  if (response.Name == "CAPABILITY" || response.CodeName() == "CAPABILITY") {
    TakeCapabilities(response);
    return;
  }
  // All numbered responses end here, FETCH included, but only EXISTS, RECENT and EXPUNGE touch the
  // folder. EXPUNGE never takes Exists below zero.
  if (response.Number) {
    if (response.Name == "EXISTS")
      FMailbox.Exists = *response.Number;
    else if (response.Name == "RECENT")
      FMailbox.Recent = *response.Number;
    else if (response.Name == "EXPUNGE" && FMailbox.Exists > 0)
      --FMailbox.Exists;
    return;
  }
  // UIDVALIDITY and UIDNEXT arrive as response codes, not as numbered responses.
  const std::string code = response.CodeName();
  if (code == "UIDVALIDITY")
    FMailbox.UidValidity = CodeNumber(response);
  else if (code == "UIDNEXT")
    FMailbox.UidNext = CodeNumber(response);
}

void TIdIMAP4::ReadCounted(std::uint64_t count, const std::function<void(std::string_view)> &store) {
  while (count > 0) {
    // With nothing buffered, it reads more from the socket and checks the connection before trying
    // again.
    if (InputBuffer().Size() == 0) {
      FillInputBuffer();
      CheckDisconnected(true, true);
      continue;
    }
    // Each piece is capped at the bytes still owed, so whatever follows the literal stays buffered
    // for the next line read. Example: a count of 100 with 250 buffered passes 100 and leaves 150.
    const std::string_view piece = ConsumeBuffered(std::min<std::uint64_t>(count, InputBuffer().Size()));
    store(piece);
    count -= piece.size();
  }
}

TImapResponse TIdIMAP4::ReadResponse() {
  // Whatever breaks off a response (the network, a limit, the sink) leaves
  // the rest of it on its way: the session is out of step and is closed.
  try {
    return ReadWholeResponse();
  } catch (...) {
    DropConnection();
    throw;
  }
}

TImapResponse TIdIMAP4::ReadWholeResponse() {
  std::string wire;
  for (;;) {
    // A literal's announcement ends its line, and the response goes on in the line after the
    // literal.
    const std::string_view line = ReadLineView(IdTimeoutDefault, static_cast<int>(imap::kMaxLineBytes));
    // The extra 2 counts the CR LF appended below, so the limit measures the text the parser will
    // get.
    if (wire.size() + line.size() + 2 > imap::kMaxResponseBytes)
      RaiseMalformed("more than " + std::to_string(imap::kMaxResponseBytes) + " bytes");
    wire.append(line).append("\r\n");
    const std::optional<std::uint64_t> literal = AnnouncedLiteral(line);
    // A line that announces no literal ends the response.
    if (!literal)
      break;
    if (FBodySink && AnnouncesBody(line)) {
      // The check comes before any byte is read, so nothing reaches the sink; the throw passes
      // through ReadResponse, which closes the connection.
      if (*literal > static_cast<std::uint64_t>(FBodyLimit))
        throw EIdImapMessageTooLarge("The message has " + std::to_string(*literal) + " bytes, more than " +
                                     std::to_string(FBodyLimit) + " allowed");
      // The parser sees an empty literal in its place.
      wire.erase(wire.rfind('{'));
      // The erase removed everything from the brace through the CR LF just appended. Example: "* 1
      // FETCH (BODY[] {5000}\r\n" becomes "* 1 FETCH (BODY[] {0}\r\n", and the 5000 bytes go only
      // to the sink.
      wire += "{0}\r\n";
      TIdStream &sink = *FBodySink;
      ReadCounted(*literal, [&sink](std::string_view piece) {
        sink.WriteBuffer(piece.data(), static_cast<std::int64_t>(piece.size()));
      });
      // Recording the size marks the body as written, so FetchMessage's callback skips the empty
      // placeholder.
      FBodyBytes = static_cast<std::int64_t>(*literal);
      continue;
    }
    // Other literals stay in memory, so each is bounded alone and together with the response so
    // far.
    if (*literal > imap::kMaxLiteralBytes || wire.size() + *literal > imap::kMaxResponseBytes)
      RaiseMalformed("a literal of " + std::to_string(*literal) + " bytes");
    ReadCounted(*literal, [&wire](std::string_view piece) { wire.append(piece); });
  }
  return ParseImapResponse(wire);
}

void TIdIMAP4::Broken(const std::string &what) {
  DropConnection();
  RaiseMalformed(what);
}

TImapMailboxStatus TIdIMAP4::Open(const char *command, const std::string &mailbox) {
  // It is cleared first so that the untagged responses the command triggers fill it afresh through
  // Absorb.
  FMailbox = {};
  TImapCommand select(command);
  select.String(imap::EncodeMailboxName(mailbox));
  const TImapResponse done = Execute(select);
  // READ-ONLY arrives as the response code of the tagged OK.
  FMailbox.ReadOnly = done.CodeName() == "READ-ONLY";
  return FMailbox;
}

TImapMailboxStatus TIdIMAP4::Select(const std::string &mailbox) {
  return Open("SELECT", mailbox);
}

TImapMailboxStatus TIdIMAP4::Examine(const std::string &mailbox) {
  return Open("EXAMINE", mailbox);
}

std::vector<std::uint32_t> TIdIMAP4::SearchUids(const std::string &criteria) {
  std::vector<std::uint32_t> uids;
  TImapCommand search("UID SEARCH");
  search.Atom(criteria);
  // Matching UIDs arrive in untagged SEARCH responses; a numbered SEARCH is not one of them.
  Execute(search, [this, &uids](const TImapResponse &response) {
    if (response.Name != "SEARCH" || response.Number)
      return;
    for (const TImapValue &value : response.Data) {
      const std::optional<std::uint32_t> uid = value.Number32();
      // A UID that is not a number cannot be skipped, so the session is closed and the error
      // propagates through Execute.
      if (!uid)
        Broken("SEARCH with " + value.Text);
      uids.push_back(*uid);
    }
  });
  // Sorting and dropping duplicates gives an ascending, unique list whatever order the server
  // used.
  std::sort(uids.begin(), uids.end());
  uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
  return uids;
}

std::vector<std::uint32_t> TIdIMAP4::SearchAllUids() {
  return SearchUids("ALL");
}

std::vector<std::uint32_t> TIdIMAP4::SearchUidsFrom(std::uint32_t first) {
  // UIDs start at 1, so a first of 0 is asked as 1:*.
  std::vector<std::uint32_t> uids =
      SearchUids("UID " + std::to_string(std::max<std::uint32_t>(first, 1)) + ":*");
  // Example: first is 50 and the highest UID is 42. The server still answers 42, which is dropped
  // here, leaving an empty list.
  uids.erase(std::remove_if(uids.begin(), uids.end(), [first](std::uint32_t uid) { return uid < first; }),
             uids.end());
  return uids;
}

std::vector<TImapHeaderInfo> TIdIMAP4::FetchHeaders(const std::vector<std::uint32_t> &uids) {
  std::vector<TImapHeaderInfo> headers;
  if (uids.empty())
    return headers;
  TImapCommand fetch("UID FETCH");
  // BODY.PEEK leaves the \Seen flag alone; the reply names the item BODY[HEADER], which the
  // callback looks up.
  fetch.Atom(imap::UidSet(uids)).Atom("(UID RFC822.SIZE BODY.PEEK[HEADER])");
  Execute(fetch, [&headers](const TImapResponse &response) {
    if (response.Name != "FETCH")
      return;
    const TImapValue *uid = FetchItem(response, "UID");
    const TImapValue *header = FetchItem(response, "BODY[HEADER]");
    // Flag changes the server reports on its own carry no header.
    if (!uid || !header || !uid->Number32())
      return;
    TImapHeaderInfo info;
    info.Uid = *uid->Number32();
    if (const TImapValue *size = FetchItem(response, "RFC822.SIZE"))
      info.Size = size->Number64().value_or(-1);
    info.Header = header->Text;
    headers.push_back(std::move(info));
  });
  return headers;
}

std::vector<std::pair<std::uint32_t, std::int64_t>> TIdIMAP4::FetchAllSizes() {
  std::vector<std::pair<std::uint32_t, std::int64_t>> sizes;
  if (FMailbox.Exists == 0)
    return sizes; // "1:*" of an empty folder is an error to some servers
  TImapCommand fetch("UID FETCH");
  fetch.Atom("1:*").Atom("(UID RFC822.SIZE)");
  Execute(fetch, [&sizes](const TImapResponse &response) {
    if (response.Name != "FETCH")
      return;
    const TImapValue *uid = FetchItem(response, "UID");
    if (!uid || !uid->Number32())
      return;
    const TImapValue *size = FetchItem(response, "RFC822.SIZE");
    sizes.emplace_back(*uid->Number32(), size ? size->Number64().value_or(-1) : -1);
  });
  // The list is sorted by UID and then by size, and the unique pass keeps the first entry of each
  // UID, so a UID reported twice keeps its smaller size.
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end(),
                          [](const auto &a, const auto &b) { return a.first == b.first; }),
              sizes.end());
  return sizes;
}

std::int64_t TIdIMAP4::FetchMessage(std::uint32_t uid, TIdStream &sink, std::int64_t maxBytes) {
  TImapCommand fetch("UID FETCH");
  fetch.Atom(std::to_string(uid)).Atom("BODY.PEEK[]");
  // ReadWholeResponse reads these while the command runs: the sink and the limit for a literal
  // body, and FBodyBytes to record what was written.
  FBodySink = &sink;
  FBodyLimit = maxBytes;
  // It stays -1 when no FETCH carried the body, and the caller reads that as "no such UID".
  FBodyBytes = -1;
  // The sink pointer is cleared on every exit, throws included, so no later response writes into a
  // stream that may be gone.
  struct Reset {
    TIdIMAP4 &client;
    ~Reset() { client.FBodySink = nullptr; }
  } reset{*this};
  Execute(fetch, [this, &sink](const TImapResponse &response) {
    // A value of zero or more means the literal path already wrote the body, so the placeholder
    // must not be written again.
    if (response.Name != "FETCH" || FBodyBytes >= 0)
      return;
    // A small body may come as a quoted string instead of a literal.
    const TImapValue *body = FetchItem(response, "BODY[]");
    if (!body || body->Kind != TImapValue::String)
      return;
    if (static_cast<std::int64_t>(body->Text.size()) > FBodyLimit) {
      // This throw comes after the response was read, so ReadResponse's close does not cover it.
      DropConnection(); // the tagged answer is still to come
      throw EIdImapMessageTooLarge("The message has " + std::to_string(body->Text.size()) +
                                   " bytes, more than " + std::to_string(FBodyLimit) + " allowed");
    }
    sink.WriteString(body->Text);
    FBodyBytes = static_cast<std::int64_t>(body->Text.size());
  });
  return FBodyBytes;
}

std::int64_t TIdIMAP4::FetchMessageToFile(std::uint32_t uid, const std::string &path, std::int64_t maxBytes) {
  try {
    // The stream lives inside the try, so it is destroyed, closing the file, before the catch
    // deletes it.
    TIdFileStream file(path, TIdFileMode::fmCreate);
    return FetchMessage(uid, file, maxBytes);
  } catch (...) {
    // A part of a message is no message: nothing is left behind.
    mv::DeleteFileAt(path);
    throw;
  }
}

bool TIdIMAP4::MailboxExists(const std::string &mailbox) {
  const std::string name = imap::EncodeMailboxName(mailbox);
  bool found = false;
  TImapCommand list("LIST");
  list.String("").String(name);
  // The data holds the attributes, the delimiter and the name. A match is the exact encoded name,
  // or INBOX in any case.
  Execute(list, [&](const TImapResponse &response) {
    // * LIST (\HasNoChildren) "/" name
    if (response.Name == "LIST" && response.Data.size() >= 3 && response.Data[2].Kind != TImapValue::List)
      found = found || response.Data[2].Text == name ||
              (mv::UpperAscii(name) == "INBOX" && mv::UpperAscii(response.Data[2].Text) == "INBOX");
  });
  return found;
}

void TIdIMAP4::CreateMailbox(const std::string &mailbox) {
  TImapCommand create("CREATE");
  create.String(imap::EncodeMailboxName(mailbox));
  Execute(create);
}

void TIdIMAP4::EnsureMailbox(const std::string &mailbox) {
  if (!MailboxExists(mailbox))
    CreateMailbox(mailbox);
}

void TIdIMAP4::MoveMessages(const std::vector<std::uint32_t> &uids, const std::string &mailbox) {
  if (uids.empty())
    return;
  const std::string set = imap::UidSet(uids);
  const std::string name = imap::EncodeMailboxName(mailbox);
  if (HasCapability("MOVE")) {
    Execute(TImapCommand("UID MOVE").Atom(set).String(name));
    return;
  }
  // The copy comes first: if it fails, nothing has yet been marked \Deleted.
  Execute(TImapCommand("UID COPY").Atom(set).String(name));
  Execute(TImapCommand("UID STORE").Atom(set).Atom("+FLAGS.SILENT (\\Deleted)"));
  // Without UIDPLUS, EXPUNGE also removes what others marked \Deleted: the
  // only way left on such a server.
  if (HasCapability("UIDPLUS"))
    Execute(TImapCommand("UID EXPUNGE").Atom(set));
  else
    Execute(TImapCommand("EXPUNGE"));
}

bool TIdIMAP4::Idle(int timeoutMs, const std::function<bool()> &keepWaiting) {
  bool newMail = false;
  const auto note = [&newMail](const TImapResponse &response) {
    if (response.Number && (response.Name == "EXISTS" || response.Name == "RECENT"))
      newMail = true;
  };
  const std::string tag = NextTag();
  // IDLE bypasses Execute because this side ends it by sending DONE.
  WriteLine(tag + " IDLE");
  // Untagged responses before the "+" may already report new mail, and note records it.
  if (!AwaitContinuation(tag, note))
    return newMail; // ended by the server before it began
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The wait is cut into short polls of the socket so that a caller who no
  // longer wants to wait (a stop, a closing window) is heard soon; nothing
  // goes over the wire between them.
  while (!newMail) {
    if (InputBuffer().Size() == 0) {
      // keepWaiting is asked only between polls, never in the middle of a response.
      if (keepWaiting && !keepWaiting())
        break;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        break;
      // Example: a timeoutMs of 1000 with keepWaiting gives polls of at most 200 ms, so it is
      // asked about five times; without keepWaiting, one wait covers the whole second.
      const int wait =
          static_cast<int>(keepWaiting ? std::min<std::int64_t>(left.count(), kIdleCheckMs) : left.count());
      FillInputBuffer(true, wait, false);
      continue;
    }
    const TImapResponse response = ReadResponse();
    if (response.Kind != TImapResponse::Untagged)
      Broken("a tagged response or a continuation request during IDLE");
    Absorb(response);
    note(response);
  }
  // Responses up to the tagged OK still pass through note, so mail reported after DONE counts as
  // well.
  WriteLine("DONE");
  AwaitTagged(tag, note);
  return newMail;
}

void TIdIMAP4::Noop() {
  Execute(TImapCommand("NOOP"));
}

void TIdIMAP4::Disconnect() {
  try {
    // The connection closes whether or not the write succeeds, and a failed write is still raised.
    if (IsConnected())
      WriteLine(NextTag() + " LOGOUT");
  } catch (...) {
    TIdTCPClient::Disconnect();
    throw;
  }
  TIdTCPClient::Disconnect();
}

bool TIdIMAP4::Logout() {
  bool confirmed = false;
  // This keeps Absorb from treating the BYE that precedes the tagged OK as the server ending the
  // session.
  FLoggingOut = true;
  try {
    if (IsConnected())
      confirmed = Execute(TImapCommand("LOGOUT")).Name == "OK";
  } catch (const Exception &) {
    // No answer, or a broken one: the session ends all the same.
  }
  FLoggingOut = false;
  DropConnection();
  return confirmed;
}

void TIdIMAP4::DropConnection() {
  // Callers use this inside catch blocks before rethrowing, and swallowing close errors keeps the
  // original exception the one that propagates.
  try {
    TIdTCPClient::Disconnect();
  } catch (const Exception &) {
    // A connection the peer has reset is closed all the same.
  }
}
