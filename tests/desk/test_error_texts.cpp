// What a clerk is told when a mail server fails: one table over the failures
// of the connection layer and the servers' refusals.
#include "desk/ErrorTexts.h"
#include "net/IdExceptions.h"
#include "platform/CodePage.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
struct Case {
  std::function<void()> raise;
  const char *shown; // UTF-8
};

// Runs the raise and returns the text ServerErrorText builds from the caught exception for server
// pop.example.ru, port 110.
std::string Shown(const std::function<void()> &raise) {
  try {
    raise();
  } catch (const std::exception &e) {
    // The text is converted from Windows-1251 so it can be compared with the UTF-8 literals in the
    // table.
    return mv::Win1251ToUtf8(mv::ServerErrorText(e, {"pop.example.ru", 110}));
  }
  // If the raise returns without throwing, this text matches no case, so the comparison fails.
  return "nothing raised";
}
} // namespace

TEST(ServerErrorText, SaysWhatHappenedAndWhatToDoInRussian) {
  // The rows show the rules the texts keep. A name not found shows only the host, without the
  // port. Reply codes 0 and 535 are both read as a refused password. A reply loses its trailing
  // CRLF, and its inner line breaks become spaces. An exception that is not the network's keeps
  // its own message.
  const Case cases[] = {
      {[] { mv::RaiseSocketError(10061); },
       "Сервер pop.example.ru:110 не отвечает: соединение отклонено. Проверьте адрес и порт в настройках."},
      {[] { mv::RaiseSocketError(11001); },
       "Сервер pop.example.ru не найден. Проверьте адрес сервера в настройках и подключение к сети."},
      {[] { throw EIdConnectTimeout(); },
       "Сервер pop.example.ru:110 не отвечает: время ожидания соединения истекло. Проверьте адрес и порт в "
       "настройках и подключение к сети."},
      {[] { throw EIdReadTimeout(); }, "Сервер pop.example.ru:110 перестал отвечать: время ожидания ответа "
                                       "истекло. Повторите попытку позже."},
      {[] { throw EIdConnClosedGracefully(); }, "Сервер pop.example.ru:110 закрыл соединение. Повторите "
                                                "попытку позже; если это повторяется, обратитесь "
                                                "к администратору почтового сервера."},
      {[] { mv::RaiseSocketError(10054); },
       "Сервер pop.example.ru:110 разорвал соединение. Повторите попытку позже; если это повторяется, "
       "обратитесь к администратору почтового сервера."},
      {[] { throw EIdProtocolReplyError(0, "[AUTH] Authentication failed.\r\n"); },
       "Сервер pop.example.ru:110 не принял имя пользователя или пароль (ответ сервера: «[AUTH] "
       "Authentication failed.»). Проверьте имя пользователя и пароль в настройках."},
      {[] { throw EIdProtocolReplyError(535, "5.7.8 Error: bad credentials\r\n"); },
       "Сервер pop.example.ru:110 не принял имя пользователя или пароль (ответ сервера: «5.7.8 Error: bad "
       "credentials»). Проверьте имя пользователя и пароль в настройках."},
      {[] { throw EIdProtocolReplyError(550, "5.1.1 Mailbox unavailable\r\nsecond line\r\n"); },
       "Сервер pop.example.ru:110 отказал (ответ сервера: «5.1.1 Mailbox unavailable second line»)."},
      // Not the network's: the text stays.
      {[] { throw EIdException("Error saving attachment."); }, "Error saving attachment."},
  };
  // EXPECT is used rather than ASSERT, so one run reports every row that does not match, not just
  // the first.
  for (const Case &c : cases)
    EXPECT_EQ(Shown(c.raise), c.shown);
}
