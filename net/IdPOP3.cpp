#include "net/IdPOP3.h"

#include "mime/IdMessageReader.h"
#include "net/IdExceptions.h"
#include "platform/CodePage.h"
#include "platform/Numbers.h"

namespace {
// The text before the first space ("" when there is none).
std::string BeforeSpace(const std::string &text) {
  const std::size_t space = text.find(' ');
  return space == std::string::npos ? std::string() : text.substr(0, space);
}

// "3 1200 extra" -> "1200": the field after the first space, up to the next one.
std::string SecondField(const std::string &text) {
  const std::size_t space = text.find(' ');
  if (space == std::string::npos)
    return std::string();
  const std::string rest = text.substr(space + 1);
  return rest.substr(0, rest.find(' '));
}
} // namespace

TIdPop3Status ClassifyPop3Status(const std::string &textCode) {
  if (mv::SameText1251(textCode, "+OK"))
    return TIdPop3Status::Ok;
  if (mv::SameText1251(textCode, "-ERR"))
    return TIdPop3Status::Err;
  return TIdPop3Status::Unrecognized;
}

TIdPOP3::TIdPOP3() {
  Port = 110;
  RecvBufferSize = 1024;
  MaxLineAction = maException;
}

void TIdPOP3::Connect(int timeout) {
  TIdTCPClient::Connect(timeout);
  try {
    ReadReply(OkCode);
    if (TLS.Mode == TIdTLSOptions::tlsStartTLS)
      SwitchToTLS();
    SendCommand("USER " + Username, OkCode);
    SendCommand("PASS " + Password, OkCode);
  } catch (...) {
    // The log-in failure is what the user must see, not a failure of the farewell.
    try {
      Disconnect();
    } catch (const Exception &) {
    }
    throw;
  }
}

// STLS (RFC 2595). Asked for, it is never skipped: a server that refuses it
// ends the log-in before the user name and password could go out in clear.
void TIdPOP3::SwitchToTLS() {
  if (SendCommand("STLS") != OkCode) {
    const std::vector<std::string> &text = LastCmdResult().Text;
    throw EIdTLSError(mv::Utf8ToWin1251("Сервер POP3 отказался перейти на защищённое соединение (STLS):") +
                      (text.empty() ? std::string() : text.front()));
  }
  StartTLS();
}

int TIdPOP3::ReadReply(const std::vector<int> &accepted) {
  ReadReplyLines();
  TIdRFCReply &reply = LastCmdResult();
  switch (ClassifyPop3Status(reply.TextCode())) {
  case TIdPop3Status::Ok:
    reply.SetNumericCode(OkCode);
    break;
  case TIdPop3Status::Err:
    reply.SetNumericCode(ErrCode);
    break;
  case TIdPop3Status::Unrecognized: {
    std::string text;
    for (const std::string &line : reply.Text)
      text += line + "\r\n";
    throw EIdException("Unrecognized POP3 Response Header:\n\"" + text + "\"");
  }
  }
  return CheckReplyCode(reply.NumericCode(), accepted);
}

int TIdPOP3::CountMessages() {
  SendCommand("STAT", OkCode);
  const std::vector<std::string> &text = LastCmdResult().Text;
  if (text.empty() || text.front().empty())
    return 0;
  const int count = mv::StrToInt(BeforeSpace(text.front()));
  if (count > MaxMessages)
    throw EIdException("The server reports " + std::to_string(count) + " messages, more than " +
                       std::to_string(MaxMessages) + " a mailbox can hold");
  return count;
}

std::int64_t TIdPOP3::MailboxSize() {
  listedSizes_.clear();
  try {
    SendCommand("LIST", OkCode);
  } catch (const EIdProtocolReplyError &) {
    return -1; // refused: the size is unknown, the session goes on
  }
  std::int64_t total = 0;
  try {
    ReadNumberedList("LIST", [&](int number, const std::string &rest) {
      const std::int64_t size = mv::StrToIntDef(rest.substr(0, rest.find(' ')), 0);
      total += size;
      if (number > static_cast<int>(listedSizes_.size()))
        listedSizes_.resize(static_cast<std::size_t>(number), -1);
      listedSizes_[static_cast<std::size_t>(number - 1)] = size;
    });
  } catch (const EIdPOP3ListBroken &) {
    listedSizes_.clear();
    return -1; // the list broke off: the size is unknown, the session closed
  }
  return total;
}

bool TIdPOP3::UniqueIds(std::vector<std::string> &ids) {
  ids.clear();
  if (SendCommand("UIDL") != OkCode)
    return false;
  ReadNumberedList("UIDL", [&](int number, const std::string &rest) {
    if (number > static_cast<int>(ids.size()))
      ids.resize(static_cast<std::size_t>(number));
    ids[static_cast<std::size_t>(number - 1)] = rest.substr(0, rest.find(' '));
  });
  return true;
}

void TIdPOP3::ReadNumberedList(const std::string &command,
                               const std::function<void(int, const std::string &)> &take) {
  for (int lines = 0;; ++lines) {
    std::string line;
    try {
      line = ReadLine();
    } catch (const Exception &e) {
      // The list broke off: the session, out of step with the server, is
      // closed so that no later command misreads.
      DropConnection();
      throw EIdPOP3ListBroken("The server's " + command + " answer broke off: " + e.what());
    }
    if (line == "." || line.empty())
      return;
    if (lines >= MaxMessages) {
      DropConnection();
      throw EIdException("The server's " + command + " answer runs past " + std::to_string(MaxMessages) +
                         " messages");
    }
    const std::size_t space = line.find(' ');
    const int number = mv::StrToIntDef(line.substr(0, space), 0);
    // A number no message can have is a line no command can refer to.
    if (number >= 1 && number <= MaxMessages && space != std::string::npos)
      take(number, line.substr(space + 1));
  }
}

int TIdPOP3::MessageSize(int number) {
  SendCommand("LIST " + std::to_string(number), OkCode);
  const std::vector<std::string> &text = LastCmdResult().Text;
  if (text.empty())
    return -1;
  return mv::StrToIntDef(SecondField(text.front()), -1);
}

bool TIdPOP3::RetrieveHeaders(int number, TIdMessage &message) {
  SendCommand("TOP " + std::to_string(number) + " 0", OkCode);
  TIdWorkScope work(*this, wmRead);
  TIdMessageReader(FLines).ReadMessageHeader(message, ".");
  return true;
}

bool TIdPOP3::RetrieveMessage(int number, TIdMessage &message) {
  if (SendCommand("RETR " + std::to_string(number)) != OkCode)
    return false;
  TIdMessageReader reader(FLines);
  std::string headerEnd;
  {
    TIdWorkScope work(*this, wmRead);
    headerEnd = reader.ReadMessageHeader(message, std::string());
  }
  if (headerEnd.empty()) {
    TIdWorkScope work(*this, wmRead);
    reader.ReadMessageBody(message, ".");
  }
  return true;
}

bool TIdPOP3::DeleteMessage(int number) {
  SendCommand("DELE " + std::to_string(number), OkCode);
  return true;
}

bool TIdPOP3::ResetDeletions() {
  SendCommand("RSET", OkCode);
  return true;
}

void TIdPOP3::Disconnect() {
  SayFarewellAndDisconnect("QUIT");
}

bool TIdPOP3::Quit() {
  bool confirmed = false;
  try {
    if (IsConnected())
      confirmed = SendCommand("QUIT", -1) == OkCode;
  } catch (const Exception &) {
    // No answer, or a broken one: the server may not have committed.
  }
  DropConnection();
  return confirmed;
}

void TIdPOP3::DropConnection() {
  try {
    TIdTCPClient::Disconnect();
  } catch (const Exception &) {
    // A connection the peer has reset is closed all the same.
  }
}
