/*
 * Drives the program's start path. It covers creating the main window with its shared child
 * windows and data module, and the start counter in Mail.ini that decides when the presentation
 * prompt opens. It also covers the lookup of the presentation file, the prompt's check box, the
 * splash window, and the About and Help menu commands. Each fixture test works in a fresh scratch
 * directory, passed to the program as Win1251Path and to Qt's file calls as Utf8Path, and reads
 * Mail.ini back to see what was stored.
 */
#include "app/HelpWindow.h"
#include "app/Main.h"
#include "app/PShow_dm.h"
#include "app/PSplash.h"
#include "app/Presentation.h"
#include "app/Program.h"
#include "app/Resources.h"
#include "platform/IniFile.h"
#include "settings/PFrmPath.h"
#include "settings/QtText.h"
#include "tests/qt_dialogs/QtTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextBrowser>

using mv::IniFile;
using mv::Ui;

namespace {
struct StartFixture : ::testing::Test {
  mvtest::ScratchDir dir;
  IniFile MailIni() const { return IniFile(dir.Win1251Path() + "Mail.ini"); }
};

// Runs the body with the current directory set to dir.
template <class F> void InDirectory(const std::string &dir, F body) {
  // If setCurrent fails, the ASSERT returns before body runs, so there is nothing to restore; an
  // ASSERT inside body only leaves the lambda, so the restore still happens.
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir)));
  body();
  QDir::setCurrent(previous);
}
} // namespace

TEST_F(StartFixture, TheStartMakesTheSharedWindowsUnderTheMainWindow) {
  // The stored flag must come back as the prompt's check box state once the windows exist.
  MailIni().WriteBool("Demo", "Show_dm", true);
  mv::ProgramWindows program = mv::CreateProgramWindows(dir.Win1251Path());
  TfrmMain *w = program.frmMain.get();
  ASSERT_NE(w->FrmPath, nullptr);
  ASSERT_NE(w->fsplash, nullptr);
  ASSERT_NE(w->FShow_dm, nullptr);
  EXPECT_EQ(w->FrmPath->parent(), w);
  EXPECT_TRUE(w->FShow_dm->CheckBox1->isChecked());
  // Creating the windows also creates the archive directory named in Dirs.
  EXPECT_TRUE(QDir(QString::fromStdString(w->Dirs.ArhDir)).exists());
  // The data module made the protocol table beside the working directories.
  ASSERT_NE(program.dmMail, nullptr);
  // An empty startup error means the data module opened without failure.
  EXPECT_EQ(program.dmMail->StartupError(), "");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.Utf8Path() + "Protocol/Protocol.db")));
}

TEST_F(StartFixture, TheStartCounterOpensThePresentationOnEvery51stStartWhenHidden) {
  // At 50 the next call passes the limit, so it returns true and resets the counter to 0. The
  // following call only raises it to 1 and returns false.
  MailIni().WriteInteger("Demo", "Cnt_dm", 50);
  EXPECT_TRUE(mv::CountStartAndDecide(dir.Win1251Path(), true));
  EXPECT_EQ(MailIni().ReadString("Demo", "Cnt_dm", ""), "0");
  EXPECT_FALSE(mv::CountStartAndDecide(dir.Win1251Path(), true));
  EXPECT_EQ(MailIni().ReadString("Demo", "Cnt_dm", ""), "1");
  // With the box clear it opens at every start, and the count goes on.
  EXPECT_TRUE(mv::CountStartAndDecide(dir.Win1251Path(), false));
  EXPECT_EQ(MailIni().ReadString("Demo", "Cnt_dm", ""), "2");
  // A hand-edited counter at the top of the integer range is past 50 too.
  MailIni().WriteInteger("Demo", "Cnt_dm", 2147483647);
  EXPECT_TRUE(mv::CountStartAndDecide(dir.Win1251Path(), true));
  EXPECT_EQ(MailIni().ReadString("Demo", "Cnt_dm", ""), "0");
}

TEST_F(StartFixture, TheShowStepCountsTheStartAndSetsThePrompt) {
  // With the flag set, FormShow still counts this start, so 7 becomes 8, and the box stays
  // checked.
  MailIni().WriteBool("Demo", "Show_dm", true);
  MailIni().WriteInteger("Demo", "Cnt_dm", 7);
  mv::ProgramWindows program = mv::CreateProgramWindows(dir.Win1251Path());
  TfrmMain *w = program.frmMain.get();
  delete w->fsplash.data(); // the splash would wait for a person
  // fsplash is a guarded pointer, so deleting the window nulls it and FormShow finds no splash to
  // wait on.
  ASSERT_TRUE(w->fsplash.isNull());
  // Run with the scratch directory current, the same setting under which the next test shows where
  // the presentation file is looked up.
  InDirectory(dir.Win1251Path(), [&] { w->FormShow(); });
  EXPECT_EQ(MailIni().ReadString("Demo", "Cnt_dm", ""), "8");
  EXPECT_TRUE(w->FShow_dm->CheckBox1->isChecked());
}

TEST_F(StartFixture, AMissingPresentationIsPassedOverSilently) {
  int launched = 0;
  QUrl url;
  // The launcher is passed in, so the test counts calls and keeps the URL instead of opening
  // anything.
  auto launcher = [&](const QUrl &u) {
    ++launched;
    url = u;
    return true;
  };
  // With no presentation file in the directory, OpenPresentation returns false without calling the
  // launcher.
  InDirectory(dir.Win1251Path(), [&] { EXPECT_FALSE(mv::OpenPresentation(launcher)); });
  EXPECT_EQ(launched, 0);

  // An empty file under the presentation's name is enough for OpenPresentation to return true.
  QFile file(QString::fromStdString(dir.Utf8Path()) + mv::PresentationFileName());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  InDirectory(dir.Win1251Path(), [&] { EXPECT_TRUE(mv::OpenPresentation(launcher)); });
  EXPECT_EQ(launched, 1);
  // The URL carries the file's absolute path, not a name relative to the current directory.
  EXPECT_EQ(url.toLocalFile(), QFileInfo(file).absoluteFilePath());
}

TEST_F(StartFixture, ThePromptWritesItsFlagAtEveryChange) {
  // The prompt writes to Mail.ini in the directory it is given; a null parent makes it a top-level
  // window.
  TFShow_dm prompt(nullptr, dir.Win1251Path());
  EXPECT_EQ(prompt.windowTitle(), Ui(" Рекламный демо-ролик"));
  EXPECT_EQ(prompt.CheckBox1->text(), Ui(" не показывать демо-ролик при запуске программы"));
  EXPECT_FALSE(prompt.CheckBox1->isChecked());
  // There is no OK button: each toggle alone writes the flag as 1 or 0.
  prompt.CheckBox1->setChecked(true);
  EXPECT_EQ(MailIni().ReadString("Demo", "Show_dm", ""), "1");
  prompt.CheckBox1->setChecked(false);
  EXPECT_EQ(MailIni().ReadString("Demo", "Show_dm", ""), "0");
}

TEST(Splash, ThePictureIsAJpegDecodedByQtsImageReader) {
  // Must run before the resource path below can be read.
  mv::EnsureAppResources();
  QImageReader reader(QStringLiteral(":/splash.jpg"));
  EXPECT_EQ(reader.format(), "jpeg");
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(image.size(), QSize(451, 303));

  // The splash window takes the picture's 451 by 303 size.
  Tfsplash splash;
  EXPECT_EQ(splash.size(), QSize(451, 303));
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(splash.Image1->pixmap().isNull());
  EXPECT_EQ(splash.Label1->text(), Ui("Программа  \" Зорвен  ВОРНЕКС-Тарвида\""));
  // This 15000 ms timer closes the splash if nothing else does; the next test shortens it to see
  // that happen.
  EXPECT_TRUE(splash.Timer2->isActive());
  EXPECT_EQ(splash.Timer2->interval(), 15000);
}

TEST(Splash, AKeyAMouseButtonOrTheTimeCloseAndDestroyIt) {
  // The QPointer becomes null once the splash destroys itself, which is how each case detects the
  // close.
  QPointer<Tfsplash> splash = new Tfsplash;
  splash->show();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(splash, &key);
  EXPECT_TRUE(mvtest::WaitUntil([&] { return splash.isNull(); }));

  splash = new Tfsplash;
  splash->show();
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(splash->Label2, &click); // a press on the labels reaches the window
  EXPECT_TRUE(mvtest::WaitUntil([&] { return splash.isNull(); }));

  splash = new Tfsplash;
  splash->show();
  // Restarting the timer at 10 ms makes the timed close happen well within WaitUntil's wait.
  splash->Timer2->start(10);
  EXPECT_TRUE(mvtest::WaitUntil([&] { return splash.isNull(); }));
}

TEST_F(StartFixture, AboutShowsTheVersionBuildAndLicences) {
  TfrmMain w(dir.Win1251Path());
  QString text;
  // Armed before the trigger because the About box runs its own event loop. The callback reads the
  // text and closes whatever modal window opened, so trigger can return.
  mvtest::WhenModal([&](QWidget *modal) {
    if (auto *box = qobject_cast<QMessageBox *>(modal))
      text = box->text();
    modal->close();
  });
  w.About.menu->trigger();
  // MV_VERSION comes from the build, so the expected text follows whatever version is compiled in.
  EXPECT_TRUE(text.contains(Ui("Версия ") + QStringLiteral(MV_VERSION))) << text.toStdString();
  EXPECT_TRUE(text.contains(Ui("Сборка от ")));
  EXPECT_TRUE(text.contains(Ui("Лицензии")));
  // It names the directory the program's files are in.
  EXPECT_TRUE(text.contains(Ui("Файлы программы: ") + QString::fromStdString(dir.Utf8Path())))
      << text.toStdString();
}

TEST_F(StartFixture, HelpOpensTheRussianGuideAtItsContents) {
  TfrmMain w(dir.Win1251Path());
  w.Help.menu->trigger();
  // The help window is created as a child of the main window and found by type.
  auto *help = w.findChild<THelpWindow *>();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  // The first page shown is the contents page.
  EXPECT_EQ(help->Browser->source(), THelpWindow::ContentsPage());
  const QString text = help->Browser->toPlainText();
  EXPECT_TRUE(text.contains(Ui("Содержание")));
  EXPECT_TRUE(text.contains(Ui("Настройка почтовых серверов")));
  EXPECT_TRUE(text.contains(Ui("Интервал опроса")));
  help->close();
}
