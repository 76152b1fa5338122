/*
 * Installs Qt's Russian qtbase translator at most once per process, keeping it in a function-local
 * static. A failed load installs nothing, so a later call tries loading again.
 */
#include "settings/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace mv {
bool LoadQtTranslations() {
  static QTranslator *translator = nullptr;
  if (translator)
    return true;
  auto loaded = std::make_unique<QTranslator>();
  if (!loaded->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  translator = loaded.release();
  QCoreApplication::installTranslator(translator);
  return true;
}
} // namespace mv
