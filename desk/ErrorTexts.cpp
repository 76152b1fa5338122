#include "desk/ErrorTexts.h"

#include "desk/Texts.h"
#include "mime/IdMessageStrings.h"
#include "net/IdExceptions.h"

namespace mv {
namespace {
// Socket error numbers in the socket table's numbering.
constexpr int kConnectionRefused = 10061;
constexpr int kTimedOut = 10060;
constexpr int kHostNotFound = 11001;
constexpr int kNoData = 11004;
constexpr int kNetworkDown = 10050;
constexpr int kNetworkUnreachable = 10051;
constexpr int kHostUnreachable = 10065;
constexpr int kConnectionAborted = 10053;
constexpr int kConnectionReset = 10054;
// SMTP: authentication required or refused.
constexpr int kSmtpAuthRequired = 530;
constexpr int kSmtpAuthFailed = 535;

std::string Where(const ServerAddress &server) {
  return Cp1251("Сервер ") + server.Host + ":" + std::to_string(server.Port);
}

// The reply lines as one line, between guillemets.
std::string Quoted(const std::string &reply) {
  std::string text;
  for (char c : reply)
    if (c == '\r' || c == '\n') {
      if (!text.empty() && text.back() != ' ')
        text += ' ';
    } else {
      text += c;
    }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return "\xAB" + text + "\xBB";
}

// Servers name a refused log-in in their own words; these are the words
// they use (RFC 3206's [AUTH], and the usual English phrasing).
bool SpeaksOfLogIn(const std::string &reply) {
  const std::string lower = msg::LowerAscii(reply);
  for (const char *word : {"auth", "password", "login", "log in", "logon", "credential", "user"})
    if (lower.find(word) != std::string::npos)
      return true;
  return false;
}

std::string SocketText(int code, const std::string &what, const ServerAddress &server) {
  switch (code) {
  case kConnectionRefused:
    return Where(server) + Cp1251(" не отвечает: соединение отклонено. Проверьте адрес и порт в настройках.");
  case kTimedOut:
    return Where(server) + Cp1251(" не отвечает: время ожидания соединения истекло. Проверьте адрес и порт "
                                  "в настройках и подключение к сети.");
  case kHostNotFound:
  case kNoData:
    return Cp1251("Сервер ") + server.Host +
           Cp1251(" не найден. Проверьте адрес сервера в настройках и подключение к сети.");
  case kNetworkDown:
  case kNetworkUnreachable:
  case kHostUnreachable:
    return Cp1251("Нет связи с сервером ") + server.Host + ":" + std::to_string(server.Port) +
           Cp1251(": сеть недоступна. Проверьте подключение к сети.");
  case kConnectionAborted:
  case kConnectionReset:
    return Where(server) + Cp1251(" разорвал соединение. Повторите попытку позже; если это повторяется, "
                                  "обратитесь к администратору почтового сервера.");
  default:
    return Cp1251("Ошибка сети при обмене с сервером ") + server.Host + ":" + std::to_string(server.Port) +
           " (" + what + Cp1251("). Проверьте подключение к сети и повторите попытку.");
  }
}
} // namespace

std::string ServerErrorText(const std::exception &error, const ServerAddress &server) {
  if (const auto *socket = dynamic_cast<const EIdSocketError *>(&error)) {
    std::string what = SocketErrorText(socket->LastError());
    if (what.empty())
      what = Cp1251("код ") + std::to_string(socket->LastError());
    return SocketText(socket->LastError(), what, server);
  }
  if (dynamic_cast<const EIdConnectTimeout *>(&error))
    return SocketText(kTimedOut, {}, server);
  if (dynamic_cast<const EIdReadTimeout *>(&error))
    return Where(server) + Cp1251(" перестал отвечать: время ожидания ответа истекло. Повторите попытку "
                                  "позже.");
  if (dynamic_cast<const EIdConnClosedGracefully *>(&error) ||
      dynamic_cast<const EIdClosedSocket *>(&error) || dynamic_cast<const EIdNotConnected *>(&error))
    return Where(server) + Cp1251(" закрыл соединение. Повторите попытку позже; если это повторяется, "
                                  "обратитесь к администратору почтового сервера.");
  if (const auto *reply = dynamic_cast<const EIdProtocolReplyError *>(&error)) {
    const std::string text = reply->what();
    const int code = reply->ReplyErrorCode();
    if (code == kSmtpAuthRequired || code == kSmtpAuthFailed || SpeaksOfLogIn(text))
      return Where(server) + Cp1251(" не принял имя пользователя или пароль (ответ сервера: ") +
             Quoted(text) + Cp1251("). Проверьте имя пользователя и пароль в настройках.");
    return Where(server) + Cp1251(" отказал (ответ сервера: ") + Quoted(text) + ").";
  }
  return error.what();
}
} // namespace mv
