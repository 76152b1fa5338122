/*
 * Maps each extraction failure reason to its user text, converting UTF-8 literals to Windows-1251.
 */
#include "archive/ExtractOutcome.h"

#include "platform/CodePage.h"

std::string EntryFailureText(TEntryFailure reason) {
  switch (reason) {
  case TEntryFailure::Encrypted:
    return mv::Utf8ToWin1251("зашифрованный архив");
  case TEntryFailure::Damaged:
    return mv::Utf8ToWin1251("повреждённый архив");
  case TEntryFailure::UnsupportedMethod:
    return mv::Utf8ToWin1251("неподдерживаемый метод сжатия");
  case TEntryFailure::UnpackLimit:
    return mv::Utf8ToWin1251("превышен предел распаковки");
  case TEntryFailure::DiskFull:
    return mv::Utf8ToWin1251("недостаточно места на диске");
  case TEntryFailure::WriteError:
    return mv::Utf8ToWin1251("ошибка записи файла");
  case TEntryFailure::NameCollision:
    return mv::Utf8ToWin1251("совпадающие имена файлов");
  }
  // Reached only for a value outside the listed enumerators, which yields an empty string.
  return {};
}
