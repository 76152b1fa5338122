/*
 * Builds the desktop notice from the counts of a check cycle. Each line appears only when its
 * count is positive, and lines are joined by "\n". PluralOf picks the Russian noun form for a
 * number, Count joins the number and that form, and Cp1251 converts every fixed word.
 */
#include "desk/CheckNotice.h"

#include "desk/Texts.h"

namespace mv {
namespace {
enum class Plural { One, Few, Many }; // 1 файл, 2 файла, 5 файлов

// For example, 21 gives ones 1 and tens 21, so One; 12 gives tens 12, so Many; 111 gives tens 11,
// so Many; 0 gives Many.
Plural PluralOf(int n) {
  const int tens = n % 100, ones = n % 10;
  if (ones == 1 && tens != 11)
    return Plural::One;
  if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
    return Plural::Few;
  return Plural::Many;
}

std::string Count(int n, const char *one, const char *few, const char *many) {
  const Plural form = PluralOf(n);
  return std::to_string(n) + " " + Cp1251(form == Plural::One ? one : form == Plural::Few ? few : many);
}
} // namespace

std::string CheckNoticeText(int filesFiled, int messagesWithFiles, int failedMessages, int archiveProblems) {
  std::string text;
  if (filesFiled > 0)
    text = Cp1251(PluralOf(filesFiled) == Plural::One ? "Разобран " : "Разобрано ") +
           Count(filesFiled, "файл", "файла", "файлов") + Cp1251(" из ") +
           // after "из" one takes the genitive singular, every other number the plural
           Count(messagesWithFiles, "письма", "писем", "писем");
  if (failedMessages > 0)
    text += (text.empty() ? "" : "\n") + Cp1251("Не удалось обработать ") +
            Count(failedMessages, "письмо", "письма", "писем");
  if (archiveProblems > 0)
    text += (text.empty() ? "" : "\n") + Cp1251("Не удалось распаковать ") +
            Count(archiveProblems, "архив", "архива", "архивов");
  return text;
}
} // namespace mv
