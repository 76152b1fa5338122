#include "app/Program.h"

#include "app/PShow_dm.h"
#include "app/PSplash.h"
#include "app/ProgramOptions.h"
#include "config/ProgramHome.h"
#include "desk/Texts.h"
#include "platform/BaseDirectoryLock.h"
#include "platform/CodePage.h"
#include "platform/DiskPath.h"
#include "platform/Errors.h"
#include "settings/ErrorDisplay.h"
#include "settings/PFrmPath.h"
#include "settings/Translations.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace mv {
ProgramWindows CreateProgramWindows(const std::string &baseDir) {
  ProgramWindows program;
  program.frmMain = std::make_unique<TfrmMain>(baseDir);
  TfrmMain *frmMain = program.frmMain.get();
  program.dmMail = std::make_unique<TdmMail>(frmMain->Dirs.BaseDir);
  if (!program.dmMail->StartupError().empty())
    ShowErrorMessage(program.dmMail->StartupError());
  frmMain->UseData(*program.dmMail);
  frmMain->CreateMessageEditor();
  frmMain->FrmPath = new TFrmPath(frmMain);
  frmMain->fsplash = new Tfsplash(frmMain);
  frmMain->FShow_dm = new TFShow_dm(frmMain, frmMain->Dirs.BaseDir);
  return program;
}

namespace {
// --version and --help print and end; nullopt: the window is to run.
std::optional<int> AnswerWithoutWindow(const ProgramOptions &options) {
  if (options.Version)
    std::cout << "mailvornex " << MV_VERSION << "\n";
  else if (options.Help)
    std::cout << "mailvornex " << MV_VERSION << " - the MailVornex mail courier's window\n\n"
              << kProgramUsage;
  else
    return std::nullopt;
  return 0;
}
} // namespace

int RunProgram(int argc, char **argv) {
  // --version and --help answer where there is no display too. A command line
  // with Qt's own options in it is read once Qt has taken them out.
  try {
    if (const auto answered = AnswerWithoutWindow(ParseProgramOptions({argv + 1, argv + argc})))
      return *answered;
  } catch (const std::invalid_argument &) {
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("MailVornex"));
  QApplication::setQuitOnLastWindowClosed(false);
  // The installed menu entry and its icon (none when run from the build tree).
  QGuiApplication::setDesktopFileName(QStringLiteral("mailvornex"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("mailvornex")));
  ProgramOptions options;
  try {
    options = ParseProgramOptions({argv + 1, argv + argc});
  } catch (const std::invalid_argument &e) {
    std::cerr << "mailvornex: " << e.what() << "\n" << kProgramUsage;
    return 2;
  }
  if (const auto answered = AnswerWithoutWindow(options))
    return *answered;
  // The base directory is reached through this hold for the whole run; it
  // outlives every window.
  DirectoryHold hold;
  std::string baseDir;
  try {
    baseDir = ProgramBaseDir(hold, options.Base);
  } catch (const Exception &e) {
    std::cerr << "mailvornex: " << Win1251ToUtf8(e.Message()) << "\n";
    ShowErrorMessage(e.Message());
    return 1;
  }
  // The program directory's Temp/ and Arh/ serve one courier at a time.
  const BaseDirectoryLock lock(baseDir);
  if (!lock.Held()) {
    ShowErrorMessage(DirectoryInUseText(baseDir));
    return 4;
  }
  LoadQtTranslations();

  ProgramWindows program = CreateProgramWindows(baseDir);
  TfrmMain *frmMain = program.frmMain.get();
  QObject::connect(frmMain, &TfrmMain::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  // Without a window manager a maximize request is not carried out; the
  // screen's free area is the same size.
  if (QScreen *screen = QGuiApplication::primaryScreen())
    frmMain->setGeometry(screen->availableGeometry());
  frmMain->showMaximized();
  return app.exec();
}
} // namespace mv
