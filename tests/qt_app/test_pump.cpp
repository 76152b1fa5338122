// The window stays alive while a message downloads: a peer that stops in the
// middle of RETR holds the check in a network wait, and meanwhile the window
// repaints, takes a menu command, and asks before "Выход" ends the program,
// which then ends only after the message is done.
#include "ScriptedPeer.h"
#include "app/HelpWindow.h"
#include "app/Main.h"
#include "app/Panels.h"
#include "desk/Courier.h"
#include "settings/QtText.h"
#include "tests/desk/DeskTestKit.h"
#include "tests/qt_dialogs/QtTestSupport.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using mv::Ui;

namespace {
const std::string kMessage = "From: a@example.org\r\nSubject: Big\r\n\r\n" + std::string(2000, 'x') + "\r\n";

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject *, QEvent *event) override {
    paints += event->type() == QEvent::Paint;
    return false;
  }
};

// One message; the peer stops after the first half of its RETR answer.
void SlowRetrieval(ScriptedPeer &peer) {
  const std::string size = std::to_string(kMessage.size());
  peer.Line("+OK ready").Reply("+OK").Reply("+OK");
  peer.Reply("+OK 1 " + size);                                                // STAT
  peer.Reply("+OK").Line("1 " + size).Line(".");                              // LIST
  peer.Reply("-ERR");                                                         // UIDL
  peer.Reply("+OK").Send("From: a@example.org\r\nSubject: Big\r\n\r\n.\r\n"); // TOP 1 0
  peer.Reply("+OK 1 " + size);                                                // LIST 1
  peer.Reply("+OK").Send(kMessage.substr(0, 1000)).Hold();                    // RETR 1, half of it
  peer.Send(kMessage.substr(1000) + ".\r\n");
  peer.Reply("+OK").Reply("+OK"); // RSET and QUIT as the window closes
}
} // namespace

TEST(Pump, DuringASlowRetrievalTheWindowRepaintsTakesCommandsAndAsksBeforeExit) {
  ScriptedPeer peer;
  SlowRetrieval(peer);
  peer.Start();
  desktest::ScratchBase base;
  base.Account(peer.Port(), false);
  TfrmMain w(base.Base());
  w.show();
  int closed = 0;
  QObject::connect(&w, &TfrmMain::Closed, [&closed] { ++closed; });
  PaintCounter counter;
  w.StatusBar1->installEventFilter(&counter);

  // Runs only when the event loop is served in the middle of the cycle.
  bool sawRetrieval = false, exitAsked = false, closedEarly = false;
  int paintsWhileHeld = 0;
  QTimer probe;
  probe.setInterval(20);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (sawRetrieval || !w.StatusText().startsWith(Ui("Восстановленное сообщение")))
      return;
    sawRetrieval = true;
    const int before = counter.paints;
    w.StatusBar1->update();
    mvtest::Spin(100);
    paintsWhileHeld = counter.paints - before;
    w.Help.menu->trigger(); // a menu command in the middle of RETR
    mvtest::WhenModal([&](QWidget *modal) {
      auto *box = qobject_cast<QMessageBox *>(modal);
      exitAsked = box && box->text().contains(Ui("Идет проверка почты"));
      if (box)
        box->button(QMessageBox::Yes)->click();
    });
    w.Exit.menu->trigger();
    closedEarly = closed > 0;
    peer.Release();
  });
  probe.start();
  mv::RunCommand([&] { w.CheckMailExecute(); });
  probe.stop();

  EXPECT_TRUE(sawRetrieval) << "the event loop was not served during RETR";
  EXPECT_GT(paintsWhileHeld, 0);
  const auto help = w.findChildren<THelpWindow *>();
  EXPECT_TRUE(!help.isEmpty() && help.first()->isVisible());
  EXPECT_TRUE(exitAsked);
  EXPECT_FALSE(closedEarly);
  // The message was finished, then the window closed.
  ASSERT_EQ(w.lvHeaders->topLevelItemCount(), 1);
  mvtest::Spin(50);
  EXPECT_EQ(closed, 1);
  // The summary of the check stays in the status bar.
  const QString summary = w.StatusBar1->Text(2);
  EXPECT_TRUE(summary.startsWith(Ui("Проверка в ")) &&
              summary.contains(Ui("писем 1, разобрано файлов 0, ошибок 0")))
      << summary.toStdString();
  peer.Transcript();
}
