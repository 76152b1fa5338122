// The notice after a check counts in Russian: one table over the plural forms.
#include "desk/CheckNotice.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

// For the files count, 1 and 21 take "файл", 3 take "файла", and 5, 11 and 112 take "файлов". The
// "из N" count uses "письма" only for 1 and 21, and "писем" otherwise. All-zero counts give an
// empty text, and each nonzero failure or archive count adds its own newline-separated line.
TEST(CheckNotice, CountsFilesMessagesAndFailuresWithTheirPluralForms) {
  const struct {
    int files, messages, failures, archives;
    const char *text;
  } cases[] = {
      {0, 0, 0, 0, ""},
      {1, 1, 0, 0, "Разобран 1 файл из 1 письма"},
      {3, 2, 0, 0, "Разобрано 3 файла из 2 писем"},
      {5, 5, 0, 0, "Разобрано 5 файлов из 5 писем"},
      {11, 11, 0, 0, "Разобрано 11 файлов из 11 писем"},
      {21, 21, 0, 0, "Разобран 21 файл из 21 письма"},
      {112, 14, 0, 0, "Разобрано 112 файлов из 14 писем"},
      {2, 1, 1, 0, "Разобрано 2 файла из 1 письма\nНе удалось обработать 1 письмо"},
      {0, 0, 3, 0, "Не удалось обработать 3 письма"},
      {0, 0, 25, 0, "Не удалось обработать 25 писем"},
      {1, 1, 0, 1, "Разобран 1 файл из 1 письма\nНе удалось распаковать 1 архив"},
      {0, 0, 2, 5, "Не удалось обработать 2 письма\nНе удалось распаковать 5 архивов"},
  };
  // The notice is built in Windows-1251, so it is converted to UTF-8 to match the literals.
  for (const auto &c : cases)
    EXPECT_EQ(mv::Win1251ToUtf8(mv::CheckNoticeText(c.files, c.messages, c.failures, c.archives)), c.text);
}
