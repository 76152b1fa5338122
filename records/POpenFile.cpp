/*
 * Opens a file with the desktop's program for it, or through a replaceable opener when one is set;
 * SetFileOpener returns the previous opener so that the caller can restore it.
 */
#include "records/POpenFile.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <QDesktopServices>
#include <QUrl>

namespace mv {
namespace {
FileOpener &CurrentOpener() {
  static FileOpener opener;
  return opener;
}
} // namespace

FileOpener SetFileOpener(FileOpener opener) {
  FileOpener previous = std::move(CurrentOpener());
  CurrentOpener() = std::move(opener);
  return previous;
}

bool OpenWithDesktop(const std::string &path1251) {
  // An empty opener tests false, so the Qt desktop services get the disk path.
  if (const FileOpener &opener = CurrentOpener())
    return opener(path1251);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(ToDiskPath(path1251))));
}
std::string NoOpenerText(const std::string &name1251) {
  return Utf8ToWin1251("Не найдена программа, которая открывает файл \u00ab") + name1251 +
         Utf8ToWin1251("\u00bb. Сохраните вложение и откройте его нужной программой.");
}
} // namespace mv
