/*
 * Builds the main window of a mail courier and drives its poll cycle. The timer, the tray menu, an
 * announcement from the IMAP watcher or a menu command each lead to CheckMailExecute, which
 * refuses reentry and runs CheckMailCycle on the Courier that Desk creates on first use. The
 * Courier reports back through a TDeskView that writes into the controls built here. The window
 * keeps per-cycle counters and the flags checkRunning_, mailAnnounced_, quitRequested_ and
 * exitChosen_, which decide whether a check, a close or a hide goes ahead. Dialogs shown through
 * ShowModalPaused stop polling while open, and because the network pump keeps the event loop
 * going, one handler may run during another's network wait.
 */
#include "app/Main.h"

#include "app/DeskView.h"
#include "app/HelpWindow.h"
#include "app/PShow_dm.h"
#include "app/PSplash.h"
#include "app/Panels.h"
#include "app/Presentation.h"
#include "desk/AttachmentLookup.h"
#include "desk/CheckNotice.h"
#include "desk/Courier.h"
#include "desk/ErrorTexts.h"
#include "desk/NewMailWatcher.h"
#include "desk/Texts.h"
#include "htmlview/HtmlView.h"
#include "net/IdAntiFreeze.h"
#include "platform/FileSystem.h"
#include "records/POpenFile.h"
#include "records/mData.h"
#include "settings/ErrorDisplay.h"
#include "settings/NstrPath.h"
#include "settings/PFrmPath.h"
#include "settings/PInterv.h"
#include "settings/QtText.h"
#include "settings/Setup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using mv::Ui;

namespace {
// The timer's interval until FormActivate reads the stored poll interval: one minute.
constexpr int kCreationIntervalMs = 60000;
// Starting height in pixels of the upper pane. Both panes use it at construction, and the upper
// pane keeps it in FormActivate.
constexpr int kUpperPaneHeight = 400;

QLabel *BoldCaption(const char *text) {
  auto *label = new QLabel(Ui(text));
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QLabel *ValueLabel() {
  auto *label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  // Values are plain text, so markup in a header is shown literally, and the mouse can select it
  // for copying.
  label->setStyleSheet(QStringLiteral("color: maroon"));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setMinimumWidth(120);
  return label;
}

// The paper clip shown beside the header fields when a message has parts.
QPixmap PaperClip() {
  // Drawn on a transparent 24 by 32 pixmap as one open path of straight lines and half arcs, so no
  // image file is needed.
  QPixmap pixmap(24, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(70, 70, 90), 2.0, Qt::SolidLine, Qt::RoundCap));
  QPainterPath clip;
  clip.moveTo(15, 8);
  clip.lineTo(15, 24);
  clip.arcTo(9, 20, 6, 8, 0, -180);
  clip.lineTo(9, 6);
  clip.arcTo(9, 2, 10, 8, 180, -180);
  clip.lineTo(19, 26);
  clip.arcTo(5, 18, 14, 12, 0, -180);
  clip.lineTo(5, 10);
  painter.drawPath(clip);
  return pixmap;
}

// Builds a flat, row-selecting, read-only list. Widths are applied by position, so a shorter
// widths vector leaves the later columns at their default width.
QTreeWidget *ReportList(const QStringList &headers, const QVector<int> &widths) {
  auto *list = new QTreeWidget;
  list->setColumnCount(headers.size());
  list->setHeaderLabels(headers);
  for (int i = 0; i < widths.size(); ++i)
    list->setColumnWidth(i, widths[i]);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setUniformRowHeights(true);
  return list;
}
} // namespace

// A command may exist only in the menu, only on the toolbar, or in both. The missing action is
// null and is skipped.
void TfrmMain::Command::SetEnabled(bool enabled) const {
  if (menu)
    menu->setEnabled(enabled);
  if (tool)
    tool->setEnabled(enabled);
}

TfrmMain::TfrmMain(const std::string &baseDir, QWidget *parent)
    : QMainWindow(parent), Dirs(mv::WorkingDirs::Under(baseDir)) {
  setWindowTitle(Ui("  Зорвен  ВОРНЕКС-Тарвида"));

  // The pump serves the window during every network wait of its sessions
  // (not only when idle) and while its courier unpacks archives.
  antiFreeze_ = std::make_unique<TIdAntiFreeze>([] { QCoreApplication::processEvents(); });
  antiFreeze_->OnlyWhenIdle = false;

  // The timer is connected here but started only at the end of the constructor, after the settings
  // and the tray are in place.
  Timer1 = new QTimer(this);
  Timer1->setInterval(kCreationIntervalMs);
  connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

  BuildMenus();
  BuildToolBar();

  // Upper pane: the message list, the progress bar, the mailbox status.
  pnlTop = new QWidget;
  lvHeaders = ReportList({Ui("Тема"), Ui("От кого"), Ui("Дата"), Ui("Размер")}, {450, 300, 100, 600});
  lvHeaders->setSelectionMode(QAbstractItemView::SingleSelection);
  ProgressBar1 = new QProgressBar;
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setFixedHeight(10);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
  // Panel 0 shows the message count and panel 1 the size text, as ShowFileStatus writes them.
  StatusBar2 = new TStatusBar({60, 50});
  auto *topLayout = new QVBoxLayout(pnlTop);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->setSpacing(0);
  topLayout->addWidget(lvHeaders, 1);
  topLayout->addWidget(ProgressBar1);
  topLayout->addWidget(StatusBar2);

  // Lower pane: the header panel over the body area.
  auto *lower = new QWidget;
  auto *lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addWidget(BuildHeaderPanel());
  lowerLayout->addWidget(BuildBody(), 1);

  Splitter1 = new QSplitter(Qt::Vertical);
  Splitter1->addWidget(pnlTop);
  Splitter1->addWidget(lower);
  // Neither pane can be collapsed to nothing, and extra height goes to the lower pane.
  Splitter1->setChildrenCollapsible(false);
  Splitter1->setStretchFactor(1, 1);
  // Both panes start at 400 pixels; FormActivate resizes them once the real height is known.
  Splitter1->setSizes({kUpperPaneHeight, kUpperPaneHeight});

  // 160 pixels, or what the start text needs in a larger system font.
  const QString noMessage = Ui("Нет выбранных сообщений");
  // The third panel holds the summary of the last check.
  StatusBar1 = new TStatusBar({qMax(160, fontMetrics().horizontalAdvance(noMessage) + 12), 420, 200});
  StatusBar1->SetText(0, noMessage);

  auto *central = new QWidget;
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Splitter1, 1);
  layout->addWidget(StatusBar1);
  setCentralWidget(central);
  resize(1024, 740);

  // Creation: the settings, the working directories, the counters.
  LoadSettings();
  Dirs.Create();
  MessageCount = 0;
  MailboxKB = 0;
  ShowBusy(false);
  // These session commands stay disabled until ShowConnected or the end of a cycle enables them.
  for (const Command *c : {&Display, &Delete, &Purge, &Disconnect})
    c->SetEnabled(false);
  SaveAttachments.SetEnabled(false); // enabled by the view when a message has attachments

  // Wraps a member handler so that each list signal goes through mv::RunCommand, like the menu
  // commands in MakeCommand.
  auto handle = [this](void (TfrmMain::*handler)()) {
    return [this, handler] { mv::RunCommand([this, handler] { (this->*handler)(); }); };
  };
  connect(lvHeaders, &QTreeWidget::itemSelectionChanged, this, handle(&TfrmMain::lvHeadersSelectItem));
  connect(lvHeaders, &QTreeWidget::itemClicked, this, handle(&TfrmMain::lvHeadersClick));
  connect(lvHeaders, &QTreeWidget::itemDoubleClicked, this, handle(&TfrmMain::lvHeadersDblClick));
  connect(lvMessageParts, &QTreeWidget::itemDoubleClicked, this, handle(&TfrmMain::lvMessagePartsDblClick));
  connect(lvMessageParts, &QTreeWidget::itemClicked, this, handle(&TfrmMain::lvMessagePartsClick));

  // Falls back to a standard network icon when the window has no icon of its own.
  Tray = new QSystemTrayIcon(
      windowIcon().isNull() ? style()->standardIcon(QStyle::SP_DriveNetIcon) : windowIcon(), this);
  Tray->setToolTip(windowTitle().trimmed());
  auto *trayMenu = new QMenu(this);
  connect(trayMenu->addAction(Ui("Открыть")), &QAction::triggered, this, &TfrmMain::ShowFromTray);
  connect(trayMenu->addAction(Ui("Проверить почту")), &QAction::triggered, this,
          [this] { mv::RunCommand([this] { CheckNowExecute(); }); });
  trayMenu->addSeparator();
  // The tray's exit forwards to the menu's exit action, so it sets exitChosen_ and closes the
  // program instead of hiding the window to the tray.
  connect(trayMenu->addAction(Ui("Выход")), &QAction::triggered, Exit.menu, &QAction::trigger);
  Tray->setContextMenu(trayMenu);
  connect(Tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // A single click or a double click on the tray icon restores the window. Other activations are
    // left to the context menu.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
      ShowFromTray();
  });
  mv::RunCommand([this] {
    // The signal blocker keeps setChecked from running KeepInTrayClick, which would write the
    // value just read straight back.
    const QSignalBlocker blocker(KeepInTray);
    KeepInTray->setChecked(mv::ReadKeepInTray(Dirs.BaseDir));
    Tray->setVisible(KeepInTray->isChecked());
  });

  // Starts polling with the one-minute creation interval; FormActivate replaces it with the stored
  // interval.
  Timer1->start();
}

TfrmMain::~TfrmMain() {
  watcher_.reset(); // its thread posts to this window: ended while the window is whole
  // Restores the cursor if a busy override is still in place.
  ShowBusy(false);
}

mv::Courier &TfrmMain::Desk() {
  // Created on first use. The data module in data_ is used if set; otherwise one is made and owned
  // here. The view is made before the courier, which is handed it.
  if (!courier_) {
    TdmMail *data = data_;
    if (!data) {
      ownData_ = std::make_unique<TdmMail>(Dirs.BaseDir);
      data = ownData_.get();
    }
    deskView_ = std::make_unique<TDeskView>(*this);
    courier_ = std::make_unique<mv::Courier>(Dirs, data->Protocol, *deskView_, antiFreeze_.get());
  }
  return *courier_;
}

TfrmMain::Command TfrmMain::MakeCommand(QMenu *menu, const char *caption, const char *menuHint,
                                        const char *toolHint, void (TfrmMain::*handler)(), int icon) {
  Command command;
  auto bind = [this, handler](QAction *action) {
    // A null handler leaves the action unconnected, as for Display.
    if (handler)
      connect(action, &QAction::triggered, this,
              [this, handler] { mv::RunCommand([this, handler] { (this->*handler)(); }); });
  };
  // Menu captions keep their '&' mnemonic markers; only the toolbar text drops them.
  if (menu) {
    command.menu = menu->addAction(Ui(caption));
    if (menuHint)
      command.menu->setToolTip(Ui(menuHint));
    bind(command.menu);
  }
  // A toolbar action exists only when a toolbar hint is given. Its icon is the standard style
  // pixmap whose number is passed in icon.
  if (toolHint) {
    command.tool = new QAction(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)),
                               QString(Ui(caption)).remove(QLatin1Char('&')), this);
    command.tool->setToolTip(Ui(toolHint));
    bind(command.tool);
  }
  return command;
}

void TfrmMain::BuildMenus() {
  QMenu *settings = menuBar()->addMenu(Ui("Настройка"));
  settings->setToolTipsVisible(true);
  Setup = MakeCommand(settings, "Почтовые сервера", nullptr, "Настройка POP/SMTP", &TfrmMain::SetupExecute,
                      QStyle::SP_ComputerIcon);
  Routing =
      MakeCommand(settings, "Параметры сохранения вложений", nullptr,
                  "Настройка параметров сохранения вложений", &TfrmMain::RoutingExecute, QStyle::SP_DirIcon);
  Interval =
      MakeCommand(settings, "Интервал опроса", "Интервал опроса сервера",
                  "Настройка интервала опроса сервера", &TfrmMain::IntervalExecute, QStyle::SP_BrowserReload);
  ShowDemo = MakeCommand(settings, "Тарвида", nullptr, nullptr, &TfrmMain::ShowDemoExecute);
  settings->addSeparator();
  KeepInTray = settings->addAction(Ui("Сворачивать в область уведомлений"));
  KeepInTray->setCheckable(true);
  connect(KeepInTray, &QAction::toggled, this, [this] { mv::RunCommand([this] { KeepInTrayClick(); }); });

  QMenu *actions = menuBar()->addMenu(Ui("&Действия"));
  actions->setToolTipsVisible(true);
  CheckMail = MakeCommand(actions, "&Соединиться с серверм", "Соединение с POP сервером и список сообщений",
                          "Соединение с POP сервером и список сообщений", &TfrmMain::CheckMailExecute,
                          QStyle::SP_DriveNetIcon);
  CheckNow =
      MakeCommand(actions, "Проверить почту", "Проверить почту сейчас", nullptr, &TfrmMain::CheckNowExecute);
  // F5 is set on the menu action only, since CheckNow has no toolbar action.
  CheckNow.menu->setShortcut(QKeySequence(Qt::Key_F5));
  Disconnect =
      MakeCommand(actions, "&Отсоединиться от сервера", nullptr, "Отключиться от сервера без очистки",
                  &TfrmMain::DisconnectExecute, QStyle::SP_BrowserStop);
  Delete = MakeCommand(actions, "Пом&етить для удаления", nullptr, "Отметить сообщение для удаления",
                       &TfrmMain::DeleteExecute, QStyle::SP_TrashIcon);
  DeleteAll =
      MakeCommand(actions, "По&метить все для удаления", nullptr, nullptr, &TfrmMain::DeleteAllExecute);
  Purge = MakeCommand(actions, "Отменить удаление", "Удалить помеченное сообщение", "Удалить отмеченные",
                      &TfrmMain::PurgeExecute, QStyle::SP_DialogApplyButton);
  SaveAttachments = MakeCommand(actions, "Сохранить вложения", nullptr, "Сохранить вложения",
                                &TfrmMain::Button1Click, QStyle::SP_DialogSaveButton);
  Send = MakeCommand(actions, "Отп&равить сообщение", nullptr, "Создать новое сообщение",
                     &TfrmMain::SendExecute, QStyle::SP_FileIcon);
  // The display command has never had a handler of its own.
  Display = MakeCommand(actions, "О&тобразить текущее сообщение", nullptr, "Отобразить текущее сообщение",
                        nullptr, QStyle::SP_FileDialogContentsView);
  // These menu items are hidden. Delete and Purge remain on the toolbar, and Display's toolbar
  // action is hidden on the next line.
  for (const Command *hidden : {&Delete, &DeleteAll, &Purge, &Display})
    hidden->menu->setVisible(false);
  Display.tool->setVisible(false);

  QMenu *service = menuBar()->addMenu(Ui("Сервис"));
  Protocol = MakeCommand(service, "Протокол", nullptr, nullptr, &TfrmMain::ProtocolExecute);
  Deleted = MakeCommand(service, "Удаленные", nullptr, nullptr, &TfrmMain::DeletedViewerExecute);
  Sent = MakeCommand(service, "Отправленные", nullptr, nullptr, &TfrmMain::SentViewerExecute);

  QMenu *help = menuBar()->addMenu(Ui("Справка"));
  Help = MakeCommand(help, "Помощь", nullptr, nullptr, &TfrmMain::HelpExecute);
  Help.menu->setShortcut(QKeySequence::HelpContents);
  About = MakeCommand(help, "О программе", nullptr, nullptr, &TfrmMain::AboutExecute);
  Presentation = MakeCommand(help, "Тарвида", nullptr, nullptr, &TfrmMain::PresentationExecute);

  Exit.menu = menuBar()->addAction(Ui("В&ыход"));
  connect(Exit.menu, &QAction::triggered, this, [this] {
    // exitChosen_ tells closeEvent that this close is a real exit and not the close box, so the
    // tray setting does not turn it into a hide.
    exitChosen_ = true;
    close();
    exitChosen_ = false; // a close that was refused leaves the program running
  });
}

void TfrmMain::BuildToolBar() {
  ToolBar1 = addToolBar(Ui("Панель инструментов"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Every command listed here has a toolbar hint, so its tool action exists. A separator follows
  // each group, and every button is 32 by 24, matching the server panel's height.
  const QVector<QVector<const Command *>> groups = {{&CheckMail, &Disconnect},
                                                    {&Display, &Delete, &Purge},
                                                    {&Send, &SaveAttachments},
                                                    {&Setup, &Routing, &Interval}};
  for (const auto &group : groups) {
    for (const Command *command : group) {
      ToolBar1->addAction(command->tool);
      if (QWidget *button = ToolBar1->widgetForAction(command->tool))
        button->setFixedSize(32, 24);
    }
    ToolBar1->addSeparator();
  }
  pnlServerName = new TServerPanel;
  pnlServerName->setFixedHeight(24);
  ToolBar1->addWidget(pnlServerName);
  // Clicking the server name opens the server setup. Toggling the panel's check box writes the
  // delete-routed flag at once through CheckBox1Click.
  connect(pnlServerName, &TServerPanel::Clicked, this,
          [this] { mv::RunCommand([this] { SetupExecute(); }); });
  connect(pnlServerName->CheckBox1, &QCheckBox::toggled, this,
          [this] { mv::RunCommand([this] { CheckBox1Click(); }); });
}

QWidget *TfrmMain::BuildHeaderPanel() {
  auto *panel = new QFrame;
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  auto *grid = new QGridLayout(panel);
  grid->setContentsMargins(8, 4, 8, 4);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(2);
  From = ValueLabel();
  Recipients = ValueLabel();
  Cc = ValueLabel();
  Subject = ValueLabel();
  Date = ValueLabel();
  Priority = ValueLabel();
  Receipt = ValueLabel();
  Organization = ValueLabel();
  CTyp = ValueLabel();
  C_encode = ValueLabel();
  // Four rows of caption and value pairs fill columns 0 to 3. Type and encoding fill columns 4 and
  // 5 of the first two rows, and the clip spans all four rows in column 6.
  const std::pair<const char *, QLabel *> left[] = {
      {"От кого", From}, {"Кому", Recipients}, {"Копия", Cc}, {"Тема", Subject}};
  const std::pair<const char *, QLabel *> middle[] = {
      {"Дата", Date}, {"Приоритет", Priority}, {"Уведомление", Receipt}, {"Организация", Organization}};
  for (int row = 0; row < 4; ++row) {
    grid->addWidget(BoldCaption(left[row].first), row, 0);
    grid->addWidget(left[row].second, row, 1);
    grid->addWidget(BoldCaption(middle[row].first), row, 2);
    grid->addWidget(middle[row].second, row, 3);
  }
  grid->addWidget(BoldCaption("Тип"), 0, 4);
  grid->addWidget(CTyp, 0, 5);
  grid->addWidget(BoldCaption("Кодировка"), 1, 4);
  grid->addWidget(C_encode, 1, 5);
  Image1 = new QLabel;
  Image1->setPixmap(PaperClip());
  Image1->hide();
  grid->addWidget(Image1, 0, 6, 4, 1, Qt::AlignCenter);
  // Extra width goes in the ratio 3:2:2 to the sender, date and type value columns; captions keep
  // their natural width.
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(3, 2);
  grid->setColumnStretch(5, 2);
  return panel;
}

QWidget *TfrmMain::BuildBody() {
  auto *body = new QWidget;
  Memo1 = new QPlainTextEdit;
  Memo1->setReadOnly(true);
  // No wrapping, with both scroll bars always on, keeps each long line of a message on one line.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  htmlView1 = new THtmlView;
  htmlView1->hide();

  pnlAttachments = new QWidget;
  auto *caption = new QLabel(Ui("Вложения"));
  caption->setAlignment(Qt::AlignCenter);
  caption->setFrameStyle(QFrame::Panel | QFrame::Raised);
  lvMessageParts = ReportList({Ui("Имя файла"), Ui("Тип содержимого")}, {220, 120});
  lvMessageParts->setHeaderHidden(true); // a plain list of names
  // The content-type column exists but stays hidden. Only the file name shows, and that name is
  // what FindAttachment looks up on opening and saving.
  lvMessageParts->setColumnHidden(1, true);
  lvMessageParts->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvMessageParts->setToolTip(Ui("Двойной щелчок \"мышюю\" - открыть вложение"));
  auto *partsLayout = new QVBoxLayout(pnlAttachments);
  partsLayout->setContentsMargins(0, 0, 0, 0);
  partsLayout->setSpacing(0);
  partsLayout->addWidget(caption);
  partsLayout->addWidget(lvMessageParts, 1);
  // A fixed width keeps the body's editor or HTML view taking all the remaining width.
  pnlAttachments->setFixedWidth(240);
  pnlAttachments->hide();

  auto *layout = new QHBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(Memo1, 1);
  layout->addWidget(htmlView1, 1);
  layout->addWidget(pnlAttachments);
  return body;
}

// A port that is not a whole number is shown once and takes its default; the
// start goes on. Setting the check box writes the flag back, as every change
// of it does.
void TfrmMain::LoadSettings() {
  // Each problem that the settings loader reports is shown in its own message, and the start then
  // goes on with what was loaded.
  for (const std::string &problem : ::LoadSettings(Dirs.BaseDir, mailSettings_))
    mv::ShowErrorMessage(problem);
  pnlServerName->SetCaption(mv::ToQt(mailSettings_.PopHost));
  mv::RunCommand([this] {
    QCheckBox *box = pnlServerName->CheckBox1;
    // The blocker stops the toggled signal. CheckBox1Click is then called by hand, so the flag is
    // written once, unless reading it threw.
    const QSignalBlocker blocker(box);
    try {
      box->setChecked(mv::ReadDeleteRouted(Dirs.BaseDir));
    } catch (const EIniFileException &) {
      return; // a Mail.ini that cannot be read was reported with the settings
    }
    CheckBox1Click();
  });
}

void TfrmMain::ShowBusy(bool busy) {
  // The override cursor is pushed or popped only on a change of state, so repeated calls with the
  // same value neither stack nor unbalance it.
  if (busy == busy_)
    return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TfrmMain::ShowStatus(const QString &text) {
  StatusBar1->SetText(1, text);
}

QString TfrmMain::StatusText() const {
  return StatusBar1->Text(1);
}

void TfrmMain::ShowFileStatus() {
  // Panel 0 holds the bare count and panel 1 the size text.
  StatusBar2->SetText(0, QString::number(MessageCount));
  StatusBar2->SetText(1, Ui("Сообщение занимает %1K на сервере").arg(MailboxKB));
}

void TfrmMain::EnableSessionCommands(bool enabled) {
  // These are the five commands that act on an open session; DeleteAll has no toolbar action, so
  // only its menu action changes.
  for (const Command *c : {&Display, &Delete, &Purge, &Disconnect, &DeleteAll})
    c->SetEnabled(enabled);
}

void TfrmMain::ShowConnected(bool connected) {
  // CheckMail is enabled exactly when the session commands are not.
  CheckMail.SetEnabled(!connected);
  EnableSessionCommands(connected);
  ShowStatus(connected ? Ui("Соединены с сервером") : Ui("Нет соединения с сервером"));
}

void TfrmMain::ShowModalPaused(const std::function<void()> &show) {
  // The guard restarts polling on every way out of show, including a throw, because its destructor
  // runs during unwinding.
  struct Restart {
    TfrmMain &w;
    ~Restart() { w.RestartPolling(); }
  };
  Timer1->stop();
  Restart restart{*this};
  show();
}

void TfrmMain::RestartPolling() {
  // The timer is started first because CheckMailIfAnnounced acts only while the timer is active.
  // Mail announced while a dialog was open is then checked now.
  Timer1->start();
  CheckMailIfAnnounced();
}

// Later, from the event loop: the announcement may come in the middle of a
// command's own network wait.
void TfrmMain::CheckMailIfAnnounced() {
  // The announcement stays pending while a check runs or the timer is stopped. The flag is kept
  // for RestartPolling or for the end of the check to pick up.
  if (!mailAnnounced_ || checkRunning_ || !Timer1->isActive())
    return;
  mailAnnounced_ = false;
  QTimer::singleShot(0, this, [this] { mv::RunTick([this] { CheckMailExecute(); }); });
}

void TfrmMain::NewMailAnnounced() {
  if (!watcher_)
    return; // polling was stopped after the announcement was sent
  mailAnnounced_ = true;
  CheckMailIfAnnounced();
}

bool TfrmMain::WatchingForNewMail() const {
  return watcher_ && watcher_->Watching();
}

void TfrmMain::WatchForNewMail() {
  // Only the IMAP protocol gets a watcher; with any other protocol, a watcher left from before is
  // dropped.
  if (mailSettings_.Protocol != MailProtocol::Imap) {
    watcher_.reset();
    return;
  }
  // An existing watcher for the same IMAP settings is kept, so a cycle does not restart it.
  if (watcher_ && watcher_->Watched() == mailSettings_.Imap)
    return;
  // The old watcher is reset before the new one is made, so two never run at once.
  watcher_.reset();
  watcher_ = std::make_unique<mv::NewMailWatcher>(mailSettings_.Imap, [this] {
    // The callback comes from the watcher's thread; the queued invocation runs NewMailAnnounced on
    // the window's thread.
    QMetaObject::invokeMethod(
        this, [this] { NewMailAnnounced(); }, Qt::QueuedConnection);
  });
}

void TfrmMain::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // Only the first show runs the start sequence. Later shows, such as a return from the tray, do
  // nothing more here.
  if (shown_)
    return;
  shown_ = true;
  // Run after the window is on screen, outside the show event itself.
  QTimer::singleShot(0, this, [this] {
    // FormShow runs before FormActivate, so the splash and the presentation come before the first
    // check.
    mv::RunCommand([this] { FormShow(); });
    mv::RunCommand([this] { FormActivate(); });
  });
}

void TfrmMain::FormShow() {
  if (fsplash)
    fsplash->exec(); // destroys itself when closed
  bool hide = mv::ReadHidePresentation(Dirs.BaseDir);
  if (FShow_dm) {
    // When the demo dialog exists, the stored value passes through its check box, and what the box
    // holds afterwards decides.
    FShow_dm->CheckBox1->setChecked(hide);
    hide = FShow_dm->CheckBox1->isChecked();
  }
  if (mv::CountStartAndDecide(Dirs.BaseDir, hide))
    mv::OpenPresentation();
}

// A stored interval that is not a whole number stops here: the timer keeps
// its creation interval and the first check does not run.
void TfrmMain::FormActivate() {
  // The start sequence runs once per window.
  if (activated_)
    return;
  activated_ = true;
  // The lower pane takes the rest of the splitter's height, at least 1 pixel. For example, a
  // 700-pixel splitter gives panes of 400 and 300.
  Splitter1->setSizes({kUpperPaneHeight, qMax(1, Splitter1->height() - kUpperPaneHeight)});
  lvHeaders->clear();
  ShowConnected(false);
  Image1->hide();
  // The stored interval is in seconds; for example, 300 gives a timer interval of 300000 ms.
  Timer1->setInterval(mv::ReadPollIntervalForStart(Dirs.BaseDir) * 1000);
  // The first check runs at once rather than after one interval.
  CheckMailExecute();
}

void TfrmMain::Timer1Timer() {
  mv::RunTick([this] { CheckMailExecute(); });
}

// A tick or command that arrives while a check runs (the network waits keep
// the event loop going) is dropped: the next tick comes soon enough.
void TfrmMain::CheckMailExecute() {
  if (checkRunning_)
    return;
  // The guard clears checkRunning_ on every exit, including a throw from the cycle, and then
  // starts a check for any mail announced in the meantime.
  struct Running {
    TfrmMain &w;
    explicit Running(TfrmMain &window) : w(window) { w.checkRunning_ = true; }
    ~Running() {
      w.checkRunning_ = false;
      w.CheckMailIfAnnounced(); // mail announced while this check ran
    }
  } running{*this};
  const std::string &user = MailboxUser(mailSettings_);
  // With no user or with the placeholder user there is nothing to log in with, so the server setup
  // opens instead of a cycle.
  if (user.empty() || user == mv::kPlaceholderUser) {
    SetupExecute();
    return;
  }
  CheckMailCycle();
}

// The cycle itself logs out of the previous session and in afresh, so a check
// needs no disconnect first.
void TfrmMain::CheckNowExecute() {
  CheckMailExecute();
}

void TfrmMain::SetupExecute() {
  ShowModalPaused([this] {
    // Polling stays stopped while the setup dialog is open. The host callback writes into the
    // server name panel.
    TfmSetup dialog(this, Dirs.BaseDir, mailSettings_,
                    [this](const QString &host) { pnlServerName->SetCaption(host); });
    dialog.exec();
  });
}

void TfrmMain::RoutingExecute() {
  // The path form is made once as the window's child, and each routing dialog works on that same
  // form.
  if (!FrmPath)
    FrmPath = new TFrmPath(this);
  ShowModalPaused([this] {
    TNastrPath dialog(this, Dirs.BaseDir, *FrmPath);
    dialog.exec();
  });
}

void TfrmMain::IntervalExecute() {
  ShowModalPaused([this] {
    // The interval dialog gets the timer itself. RestartPolling then starts the timer with
    // whatever interval the dialog left.
    TInterv dialog(this, Dirs.BaseDir, *Timer1);
    dialog.exec();
  });
}

void TfrmMain::ShowDemoExecute() {
  ShowModalPaused([this] {
    TFShow_dm dialog(this, Dirs.BaseDir);
    dialog.exec();
  });
}

void TfrmMain::HelpExecute() {
  // One help window is made and reused; each command brings it to the front.
  if (!helpWindow_)
    helpWindow_ = new THelpWindow(this);
  helpWindow_->ShowContents();
  helpWindow_->show();
  helpWindow_->raise();
  helpWindow_->activateWindow();
}

// The splash is only a picture; "О программе" tells what a user or the
// support needs: the version, the build, where the program's files are and
// the licences.
void TfrmMain::AboutExecute() {
  QMessageBox box(QMessageBox::Information, Ui("О программе"), AboutText(), QMessageBox::Ok, this);
  // Plain-text format keeps the path and the versions exactly as written.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString TfrmMain::AboutText() const {
  return Ui("Зорвен  ВОРНЕКС-Тарвида\n"
            "Почтовый курьер: разбор вложений по правилам, протокол, отправка почты.\n\n"
            "Версия %1\nСборка от %2, Qt %3\nФайлы программы: %4\n\n"
            "Лицензии: программа использует Qt (LGPL 3), SQLite (общественное достояние), "
            "OpenSSL (Apache 2.0), zlib (лицензия zlib), libdeflate (MIT), zstd (BSD), "
            "bzip2 (лицензия bzip2) и liblzma (общественное достояние).")
      .arg(QString::fromLatin1(MV_VERSION), QString::fromLatin1(__DATE__), QString::fromLatin1(qVersion()),
           QString::fromStdString(mv::ToDiskPath(Dirs.BaseDir)));
}

void TfrmMain::PresentationExecute() {
  mv::OpenPresentation();
}

void TfrmMain::KeepInTrayClick() {
  // The tray icon is visible exactly while the option is checked, and the choice is written at
  // once.
  Tray->setVisible(KeepInTray->isChecked());
  mv::WriteKeepInTray(Dirs.BaseDir, KeepInTray->isChecked());
}

bool TfrmMain::InTray() const {
  // The program counts as being in the tray only while the option is on and the window is hidden.
  // Failures of a cycle then go to notifications instead of boxes.
  return KeepInTray->isChecked() && !isVisible();
}

// Back as it was before it went to the tray: maximised stays maximised.
void TfrmMain::ShowFromTray() {
  // Only the minimised flag is removed, so a maximised state set before stays.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TfrmMain::Notify(const QString &title, const QString &text, bool failure) {
  // Every notice is kept in Notices, whether or not the tray shows it. The balloon stays for 15
  // seconds.
  Notices << title + QStringLiteral(": ") + text;
  if (Tray->isVisible())
    Tray->showMessage(title, text, failure ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information, 15000);
}

// With the tray kept, a minimised window leaves the task bar for the tray.
void TfrmMain::changeEvent(QEvent *event) {
  QMainWindow::changeEvent(event);
  // The hide is deferred to the event loop, after the state change event has been handled.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && KeepInTray->isChecked())
    QTimer::singleShot(0, this, &QWidget::hide);
}

void TfrmMain::CheckBox1Click() {
  // The flag is written at each toggle; CheckMailCycle reads the box itself when a cycle starts.
  mv::WriteDeleteRouted(Dirs.BaseDir, pnlServerName->CheckBox1->isChecked());
}

// Closing in the middle of a cycle (the pump lets the command through)
// would cut a message off half filed: the user is asked, and the window
// closes when the message under processing is done.
void TfrmMain::closeEvent(QCloseEvent *event) {
  // While the courier runs, the close is refused. Once the user has agreed to quit, further closes
  // return without asking, and CheckMailCycle closes the window when its cycle ends.
  if (courier_ && courier_->Running()) {
    event->ignore();
    if (quitRequested_)
      return;
    QMessageBox box(QMessageBox::Question, mv::ProgramTitle(),
                    Ui("Идет проверка почты. Выйти из программы, как только будет разобрано текущее "
                       "сообщение?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(Ui("Выйти"));
    box.button(QMessageBox::No)->setText(Ui("Продолжить работу"));
    box.setDefaultButton(QMessageBox::No);
    // No or Escape keep the program working; only Yes sets quitRequested_.
    quitRequested_ = box.exec() == QMessageBox::Yes;
    return;
  }
  // The close box with the tray kept: the program goes on polling there.
  if (KeepInTray->isChecked() && !exitChosen_ && !quitRequested_) {
    event->ignore();
    hide();
    return;
  }
  // A real close disconnects, stops the watcher and closes the help window before accepting.
  // DisconnectExecute does nothing without a connection.
  mv::RunCommand([this] { DisconnectExecute(); });
  watcher_.reset();
  if (helpWindow_)
    helpWindow_->close();
  event->accept();
  emit Closed();
}

// The commands on the session are disabled while a cycle runs: dispatched
// during one of its network waits they would interleave their commands with
// the cycle's. A failure of one message does not end the cycle; the
// messages that failed are listed in one box afterwards.
void TfrmMain::CheckMailCycle() {
  // Each cycle first makes the watcher match the current settings, then copies the settings and
  // the check box state into the courier.
  WatchForNewMail();
  mv::Courier &desk = Desk();
  desk.Settings = mailSettings_;
  // The check box is read once per cycle, at its start.
  desk.DeleteRouted = pnlServerName->CheckBox1->isChecked();
  try {
    desk.LeaveDays = mv::ReadLeaveDays(Dirs.BaseDir);
  } catch (const EIniFileException &) {
    desk.LeaveDays = 0; // a Mail.ini that cannot be read was reported with the settings
  }
  // Runs on every exit: the session commands end up enabled exactly if the courier is still
  // connected, whatever happened.
  struct SessionCommands {
    TfrmMain &w;
    ~SessionCommands() { w.EnableSessionCommands(w.Desk().IsConnected()); }
  } restore{*this};
  EnableSessionCommands(false);
  // The counters start at zero for each cycle, and FileRouted raises them.
  FilesFiledInCycle = 0;
  MessagesFiledInCycle = 0;
  // Resetting this makes the first file of the cycle count as one message, even when the courier's
  // current message is the one left from the last cycle.
  lastFiledMessage = nullptr;
  QElapsedTimer clock;
  clock.start();
  // Declared after SessionCommands and so destroyed before it. The close is only queued, so it
  // runs from the event loop after the cycle has unwound.
  struct CloseWhenAsked {
    TfrmMain &w;
    ~CloseWhenAsked() {
      if (w.quitRequested_)
        QTimer::singleShot(0, &w, &QWidget::close);
    }
  } closeWhenAsked{*this};
  try {
    // Any standard exception from the courier arrives here already rewritten by OnPopServer into
    // an EIdException naming the host and port.
    OnPopServer([&desk] { desk.CheckMailExecute(); });
  } catch (const std::exception &e) {
    // The third status panel records the time of the failure, as hours and minutes.
    StatusBar1->SetText(2, Ui("Проверка в %1 не удалась").arg(QTime::currentTime().toString("HH:mm")));
    // In the tray nobody sees a box: the notification says it, and the next
    // tick tries again.
    if (!InTray())
      throw;
    // Restarting the timer resumes polling after a failure while in the tray.
    Timer1->start();
    Notify(Ui("Проверка почты не удалась"), mv::ToQt(e.what()), true);
    return;
  }
  lvHeaders->setFocus();
  Timer1->start();
  // ShowCycleSummary writes the outcome into the third status panel, with the elapsed milliseconds
  // rounded to seconds.
  ShowCycleSummary(clock.elapsed());
  const int archives = static_cast<int>(desk.ArchiveProblems.size());
  // An empty notice text means nothing is worth notifying. The notice is a warning if any message
  // or archive failed.
  const std::string notice =
      mv::CheckNoticeText(FilesFiledInCycle, MessagesFiledInCycle, desk.FailedCount, archives);
  if (!notice.empty())
    Notify(Ui("Проверка почты"), mv::ToQt(notice), desk.FailedCount + archives > 0);
  // Outside the tray, the problems also come in one box.
  if (!InTray())
    ReportCycleProblems();
}

void TfrmMain::OnPopServer(const std::function<void()> &action) {
  // Any standard exception becomes an EIdException whose text names the mailbox host and port. The
  // original exception type is not kept.
  try {
    action();
  } catch (const std::exception &e) {
    throw EIdException(mv::ServerErrorText(e, {MailboxHost(mailSettings_), MailboxPort(mailSettings_)}));
  }
}

void TfrmMain::ShowCycleSummary(qint64 elapsedMs) {
  const mv::Courier &desk = Desk();
  const int failures = desk.FailedCount + static_cast<int>(desk.ArchiveProblems.size());
  // Failures count both failed messages and archive problems. Seconds are rounded half up: 1499 ms
  // gives 1, and 1500 ms gives 2.
  StatusBar1->SetText(2, Ui("Проверка в %1: писем %2, разобрано файлов %3, ошибок %4, %5 с")
                             .arg(QTime::currentTime().toString("HH:mm"))
                             .arg(desk.RowCount())
                             .arg(FilesFiledInCycle)
                             .arg(failures)
                             .arg((elapsedMs + 500) / 1000));
}

void TfrmMain::ReportCycleProblems() {
  const mv::Courier &desk = Desk();
  std::string text;
  // Failed messages come first, then archive problems, one line each. The final newline is cut off
  // before the box.
  for (const auto *list : {&desk.Failures, &desk.ArchiveProblems})
    for (const mv::MessageProblem &p : *list)
      text +=
          mv::Cp1251("Сообщение ") + std::to_string(p.Number) + " \"" + p.Subject + "\": " + p.Text + "\n";
  if (!text.empty())
    mv::ShowErrorMessage(text.substr(0, text.size() - 1));
}

void TfrmMain::lvHeadersSelectItem() {
  // Selection changes and clicks share one handler.
  lvHeadersClick();
}

// The click view; while a cycle runs (the progress bar is visible) the view
// stays with the message under processing.
void TfrmMain::lvHeadersClick() {
  const int row = lvHeaders->indexOfTopLevelItem(lvHeaders->currentItem());
  // No current row, a running cycle (visible progress bar) or no courier yet leaves the view as it
  // is.
  if (row < 0 || ProgressBar1->isVisible() || !courier_)
    return;
  courier_->SelectRow(row);
}

void TfrmMain::lvHeadersDblClick() {
  lvHeadersClick();
  // Saving is enabled only if selecting the message showed the attachment panel.
  SaveAttachments.SetEnabled(pnlAttachments->isVisible());
}

void TfrmMain::lvMessagePartsDblClick() {
  mv::DeleteFilesBelow(Dirs.TempAttDir);
  QTreeWidgetItem *row = lvMessageParts->currentItem();
  TIdMessage *message = courier_ ? courier_->CurrentMessage : nullptr;
  if (!row || !message)
    return;
  const std::string name = mv::FromQt(row->text(0));
  // The row's name is looked up again in the message's parts. A negative index means no part has
  // that name, and nothing opens.
  const int index = mv::FindAttachment(*message, name);
  if (index < 0)
    return;
  auto &attachment = static_cast<TIdAttachment &>(message->Parts[index]);
  const std::string path = Dirs.TempAttDir + mv::AttachmentName(attachment);
  if (!mv::FileExists(path)) {
    attachment.CopyToFile(path);
    // The copy loses its execute bits before the desktop opener gets it.
    mv::RemoveExecuteBits(path);
  }
  if (!mv::OpenWithDesktop(path))
    mv::ShowErrorMessage(mv::NoOpenerText(mv::AttachmentName(attachment)));
}

void TfrmMain::lvMessagePartsClick() {
  QTreeWidgetItem *row = lvMessageParts->currentItem();
  TIdMessage *message = courier_ ? courier_->CurrentMessage : nullptr;
  if (row && message && lvMessageParts->indexOfTopLevelItem(row) > message->Parts.Count())
    QMessageBox::information(this, Ui("Информация"), Ui("Неопределенный индекс"));
}

// The poll timer is started again whatever happens, also after a failed copy.
void TfrmMain::Button1Click() {
  ShowModalPaused([this] {
    TIdMessage *message = courier_ ? courier_->CurrentMessage : nullptr;
    if (!message)
      return;
    // Each listed attachment gets its own save dialog in turn. Cancelling one skips it and goes on
    // with the next.
    for (int i = 0; i < lvMessageParts->topLevelItemCount(); ++i) {
      const int index = mv::FindAttachment(*message, mv::FromQt(lvMessageParts->topLevelItem(i)->text(0)));
      if (index < 0)
        continue;
      auto &attachment = static_cast<TIdAttachment &>(message->Parts[index]);
      const QString proposal =
          QString::fromStdString(mv::ToDiskPath(Dirs.AttachDir + mv::AttachmentName(attachment)));
      QFileDialog dialog(this, QString(), proposal, Ui("все файлы (*.*)"));
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      // The dialog's own overwrite question is turned off, because an existing file is asked about
      // below in an OK/Cancel box.
      dialog.setOption(QFileDialog::DontConfirmOverwrite);
      dialog.selectFile(proposal);
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        continue;
      const std::string path = mv::FromDiskPath(dialog.selectedFiles().first().toStdString());
      ShowBusy(true);
      if (mv::FileExists(path)) {
        QMessageBox box(QMessageBox::Question, Ui("Подтверждение"),
                        Ui("Файл: ") + mv::ToQt(path) + Ui(" существует. \rЗаменить ?"),
                        QMessageBox::NoButton, this);
        QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.addButton(Ui("Отмена"), QMessageBox::RejectRole);
        box.exec();
        // Only OK deletes and replaces the file; Cancel leaves it, and nothing is copied.
        if (box.clickedButton() == ok) {
          mv::DeleteFileAt(path);
          attachment.CopyToFile(path);
        }
      } else {
        attachment.CopyToFile(path);
      }
      mv::RemoveExecuteBits(path);
      ShowBusy(false);
    }
  });
}

void TfrmMain::DisconnectExecute() {
  // Does nothing without a courier, without a connection or during a cycle. Otherwise polling and
  // the watcher stop until the next check starts them again.
  if (!courier_ || !courier_->IsConnected() || courier_->Running())
    return;
  OnPopServer([this] { courier_->DisconnectExecute(); });
  Timer1->stop();
  watcher_.reset();
  ShowConnected(false);
}

void TfrmMain::DeleteExecute() {
  // Acts on the current row; with no current row the index is -1 and nothing happens.
  const int row = lvHeaders->indexOfTopLevelItem(lvHeaders->currentItem());
  if (row >= 0 && courier_)
    OnPopServer([this, row] { courier_->DeleteExecute(row); });
}

void TfrmMain::DeleteAllExecute() {
  if (courier_)
    OnPopServer([this] { courier_->DeleteAllExecute(); });
}

void TfrmMain::PurgeExecute() {
  // Refused during a cycle. Otherwise the courier quits the session (Desk creates it if none
  // exists yet), and a new check follows at once.
  if (courier_ && courier_->Running())
    return;
  OnPopServer([this] { Desk().QuitExecute(); });
  ShowConnected(false);
  CheckMailExecute();
}
