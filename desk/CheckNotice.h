#pragma once
// The words of the notice a finished check leaves on the desktop, with the
// Russian plural forms of the numbers. Windows-1251.
#include <string>

namespace mv {
// "Разобрано 3 файла из 2 писем"; with failures also "Не удалось обработать
// 1 письмо", and "Не удалось распаковать 2 архива" for archives filed whole
// because they could not be unpacked. Empty when nothing was filed and
// nothing failed.
std::string CheckNoticeText(int filesFiled, int messagesWithFiles, int failedMessages, int archiveProblems);
} // namespace mv
