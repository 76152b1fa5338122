/*
 * Builds a dialog with a protocol choice and three pages (POP3, SMTP, IMAP), fills every widget
 * from the shared MailSettings, and stores the edited texts back on OK. The constructor creates
 * the widgets and then calls FormCreate, which copies the settings and the LeaveDays value into
 * them. On OK, Texts gathers the raw field texts and choice indexes into SetupTexts, and
 * BitBtn1Click passes that snapshot to the save routines. The setServerPanel callback gets the
 * text of the incoming server at creation and each time the dialog hides. Choosing a security mode
 * proposes that mode's usual port.
 */
#include "settings/Setup.h"

#include "platform/Errors.h"
#include "settings/ErrorDisplay.h"
#include "settings/QtText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using mv::FromQt;
using mv::ToQt;
using mv::Ui;

namespace {
// The caption is made the edit's buddy, so the "&" letter in the label moves focus into the field.
// After addRow the form owns both widgets.
QLineEdit *AddField(QFormLayout *form, const char *label) {
  auto *edit = new QLineEdit;
  edit->setMinimumWidth(240);
  auto *caption = new QLabel(Ui(label));
  caption->setBuddy(edit);
  form->addRow(caption, edit);
  return edit;
}

// The modes in the order of TIdTLSOptions::TMode.
QComboBox *AddSecurityChoice(QFormLayout *form) {
  // The item indexes equal the TMode values. ShowMode and ProposePortOnChoice rely on this, since
  // they cast between index and mode directly.
  auto *choice = new QComboBox;
  choice->addItems({Ui("Нет"), Ui("SSL/TLS"), Ui("STARTTLS")});
  auto *caption = new QLabel(Ui("&Защита соединения"));
  caption->setBuddy(choice);
  form->addRow(caption, choice);
  return choice;
}

// Only a choice the user makes proposes a port; filling the dialog does not.
void ProposePortOnChoice(QComboBox *choice, QLineEdit *port, int (*usualPort)(TIdTLSOptions::TMode)) {
  // QComboBox::activated fires only on user interaction, not on setCurrentIndex. So ShowMode in
  // FormCreate leaves the stored port as it was. Picking a mode on the POP page, for example,
  // replaces POPPort with UsualPop3Port of that mode.
  QObject::connect(choice, &QComboBox::activated, port, [port, usualPort](int index) {
    port->setText(QString::number(usualPort(static_cast<TIdTLSOptions::TMode>(index))));
  });
}

void ShowMode(QComboBox *choice, TIdTLSOptions::TMode mode) {
  choice->setCurrentIndex(static_cast<int>(mode));
}

// Passwords are typed blind, shown as "*".
void MakePasswordField(QLineEdit *edit) {
  edit->setEchoMode(QLineEdit::Password);
  // Style sheet value 42 is the character code used as the mask, giving "*" in place of the
  // platform's default bullet.
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}
} // namespace

TfmSetup::TfmSetup(QWidget *parent, std::string baseDir, MailSettings &settings,
                   std::function<void(const QString &)> setServerPanel)
    : QDialog(parent), baseDir_(std::move(baseDir)), settings_(settings),
      setServerPanel_(std::move(setServerPanel)) {
  setWindowTitle(Ui("  Настройка почтовых серверов"));

  PageControl1 = new QTabWidget;
  auto *popPage = new QWidget;
  auto *popForm = new QFormLayout(popPage);
  POPServer = AddField(popForm, "&Сервер входящих сообщений (POP)");
  POPPort = AddField(popForm, "П&орт");
  Account = AddField(popForm, "&Идентификатор");
  Password = AddField(popForm, "&Пароль");
  MakePasswordField(Password);
  cboPopSecurity = AddSecurityChoice(popForm);
  edtPopFingerprint = AddField(popForm, "Отпе&чаток сертификата (SHA-256)");
  ProposePortOnChoice(cboPopSecurity, POPPort, UsualPop3Port);
  spnLeaveDays = new QSpinBox;
  // At the minimum, 0, the spin box shows the special value text in place of the number and
  // suffix.
  spnLeaveDays->setRange(0, mv::kMaxLeaveDays);
  spnLeaveDays->setSuffix(Ui(" дн."));
  spnLeaveDays->setSpecialValueText(Ui("без срока"));
  spnLeaveDays->setToolTip(Ui("Когда удаление разобранных сообщений выключено, письмо, из которого "
                              "разобраны файлы, удаляется с сервера через столько дней (копия "
                              "сохраняется). 0 - оставлять без срока."));
  popForm->addRow(Ui("Оставлять на сер&вере"), spnLeaveDays);
  PageControl1->addTab(popPage, Ui("POP3 установки"));

  auto *smtpPage = new QWidget;
  auto *smtpForm = new QFormLayout(smtpPage);
  SMTPServer = AddField(smtpForm, "&Сервер исходящих сообщений (SMTP)");
  SMTPPort = AddField(smtpForm, "По&рт");
  edtAccount = AddField(smtpForm, "&Идентификатор");
  edtPassword = AddField(smtpForm, "&Пароль");
  MakePasswordField(edtPassword);
  Email = AddField(smtpForm, "&Ваш  email");
  lblAuthType = new QLabel(Ui("&Тип:"));
  cboAuthType = new QComboBox;
  cboAuthType->addItems({Ui("Нет"), QStringLiteral("AUTH LOGIN"), QStringLiteral("AUTH PLAIN")});
  lblAuthType->setBuddy(cboAuthType);
  smtpForm->addRow(lblAuthType, cboAuthType);
  cboSmtpSecurity = AddSecurityChoice(smtpForm);
  edtSmtpFingerprint = AddField(smtpForm, "Отпе&чаток сертификата (SHA-256)");
  ProposePortOnChoice(cboSmtpSecurity, SMTPPort, UsualSmtpPort);
  PageControl1->addTab(smtpPage, Ui("SMTP установки"));

  auto *imapPage = new QWidget;
  auto *imapForm = new QFormLayout(imapPage);
  edtImapServer = AddField(imapForm, "&Сервер входящих сообщений (IMAP)");
  edtImapPort = AddField(imapForm, "П&орт");
  edtImapAccount = AddField(imapForm, "&Идентификатор");
  edtImapPassword = AddField(imapForm, "&Пароль");
  MakePasswordField(edtImapPassword);
  cboImapSecurity = AddSecurityChoice(imapForm);
  edtImapFingerprint = AddField(imapForm, "Отпе&чаток сертификата (SHA-256)");
  edtImapFolder = AddField(imapForm, "Папка &входящих");
  edtImapDoneFolder = AddField(imapForm, "Папка &разобранных");
  ProposePortOnChoice(cboImapSecurity, edtImapPort, UsualImapPort);
  PageControl1->addTab(imapPage, Ui("IMAP установки"));

  cboProtocol = new QComboBox;
  cboProtocol->addItems({QStringLiteral("POP3"), QStringLiteral("IMAP")});
  auto *protocolForm = new QFormLayout;
  auto *protocolCaption = new QLabel(Ui("Получать почту по прото&колу"));
  protocolCaption->setBuddy(cboProtocol);
  protocolForm->addRow(protocolCaption, cboProtocol);

  BitBtn1 = new QPushButton(QStringLiteral("OK"));
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(protocolForm);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);
  // SetFixedSize makes the dialog take its layout's size hint and keeps it from being resized by
  // the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(460);

  // Runs last because it writes into every widget created above and calls setServerPanel_ once
  // cboProtocol already holds the stored protocol.
  FormCreate();
}

void TfmSetup::FormCreate() {
  POPServer->setText(ToQt(settings_.PopHost));
  POPPort->setText(QString::number(settings_.PopPort));
  Account->setText(ToQt(settings_.PopUser));
  Password->setText(ToQt(settings_.PopPassword));
  SMTPServer->setText(ToQt(settings_.SmtpHost));
  SMTPPort->setText(QString::number(settings_.SmtpPort));
  edtAccount->setText(ToQt(settings_.SmtpUser));
  edtPassword->setText(ToQt(settings_.SmtpPassword));
  Email->setText(ToQt(settings_.PersonalEmail));
  // A stored type the list cannot show leaves it without a selection.
  const int type = settings_.SmtpAuthType;
  // A stored 2 selects AUTH PLAIN. A stored 5 or -1 selects index -1, and Texts later reports that
  // -1 back as AuthTypeIndex.
  cboAuthType->setCurrentIndex(type >= 0 && type < cboAuthType->count() ? type : -1);
  ShowMode(cboPopSecurity, settings_.PopTLS.Mode);
  edtPopFingerprint->setText(ToQt(settings_.PopTLS.Fingerprint));
  ShowMode(cboSmtpSecurity, settings_.SmtpTLS.Mode);
  edtSmtpFingerprint->setText(ToQt(settings_.SmtpTLS.Fingerprint));
  try {
    spnLeaveDays->setValue(mv::ReadLeaveDays(baseDir_));
  } catch (const Exception &) {
    // On a read failure the spin box shows 0, displayed as the no-limit text. An OK afterwards
    // writes that 0 back.
    spnLeaveDays->setValue(0); // an unreadable Mail.ini was reported with the settings
  }
  // The cast assumes the MailProtocol order matches the two list items, POP3 then IMAP.
  cboProtocol->setCurrentIndex(static_cast<int>(settings_.Protocol));
  // The IMAP values arrive already as texts and an index, so the port is shown exactly as the
  // string ImapSetupTextsFrom produced.
  const mv::ImapSetupTexts imap = mv::ImapSetupTextsFrom(settings_.Imap);
  edtImapServer->setText(ToQt(imap.Host));
  edtImapPort->setText(ToQt(imap.Port));
  edtImapAccount->setText(ToQt(imap.User));
  edtImapPassword->setText(ToQt(imap.Password));
  cboImapSecurity->setCurrentIndex(imap.SecurityIndex);
  edtImapFingerprint->setText(ToQt(imap.Fingerprint));
  edtImapFolder->setText(ToQt(imap.Folder));
  edtImapDoneFolder->setText(ToQt(imap.DoneFolder));
  if (setServerPanel_)
    setServerPanel_(ReadServerText());
}

QString TfmSetup::ReadServerText() const {
  // Only an exact IMAP index shows the IMAP server. Any other index, including -1, falls back to
  // the POP3 server text.
  return cboProtocol->currentIndex() == static_cast<int>(MailProtocol::Imap) ? edtImapServer->text()
                                                                             : POPServer->text();
}

// Copies the texts without checking them. Ports stay strings and choices stay indexes, possibly
// -1. Parsing and validation are left to RefuseLineBreaks and SaveSetupTexts.
mv::SetupTexts TfmSetup::Texts() const {
  mv::SetupTexts texts;
  texts.PopHost = FromQt(POPServer->text());
  texts.PopPort = FromQt(POPPort->text());
  texts.PopUser = FromQt(Account->text());
  texts.PopPassword = FromQt(Password->text());
  texts.SmtpHost = FromQt(SMTPServer->text());
  texts.SmtpPort = FromQt(SMTPPort->text());
  texts.SmtpUser = FromQt(edtAccount->text());
  texts.SmtpPassword = FromQt(edtPassword->text());
  texts.PersonalEmail = FromQt(Email->text());
  texts.AuthTypeIndex = cboAuthType->currentIndex();
  texts.PopSecurityIndex = cboPopSecurity->currentIndex();
  texts.PopFingerprint = FromQt(edtPopFingerprint->text());
  texts.SmtpSecurityIndex = cboSmtpSecurity->currentIndex();
  texts.SmtpFingerprint = FromQt(edtSmtpFingerprint->text());
  texts.ProtocolIndex = cboProtocol->currentIndex();
  texts.Imap.Host = FromQt(edtImapServer->text());
  texts.Imap.Port = FromQt(edtImapPort->text());
  texts.Imap.User = FromQt(edtImapAccount->text());
  texts.Imap.Password = FromQt(edtImapPassword->text());
  texts.Imap.SecurityIndex = cboImapSecurity->currentIndex();
  texts.Imap.Fingerprint = FromQt(edtImapFingerprint->text());
  texts.Imap.Folder = FromQt(edtImapFolder->text());
  texts.Imap.DoneFolder = FromQt(edtImapDoneFolder->text());
  return texts;
}

// A typed line break is refused and the dialog stays open for the text to be
// mended. A failed write is shown and stores nothing; the dialog closes all
// the same.
void TfmSetup::BitBtn1Click() {
  // The snapshot is taken before RunCommand, so the lambda works on fixed values rather than
  // reading the widgets again.
  const mv::SetupTexts texts = Texts();
  bool storable = false;
  mv::RunCommand([&] {
    mv::RefuseLineBreaks(texts);
    // The flag is set only after RefuseLineBreaks returns. A throw there leaves it false and keeps
    // the dialog open. A throw from either write comes after it, so accept still runs.
    storable = true;
    mv::SaveSetupTexts(baseDir_, texts, settings_);
    // Written after the settings: if SaveSetupTexts throws, the LeaveDays value is not written
    // either.
    mv::WriteLeaveDays(baseDir_, spnLeaveDays->value());
  });
  if (storable)
    accept();
}

void TfmSetup::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Each showing starts on the POP3 page, whatever page was open when the dialog last closed.
  PageControl1->setCurrentIndex(0);
  PageControl1->setFocus();
}

void TfmSetup::hideEvent(QHideEvent *event) {
  QDialog::hideEvent(event);
  // Hiding happens after accept, reject and closing alike. The panel therefore gets the protocol
  // choice and server field as they stand at that moment, whether or not they were saved.
  if (setServerPanel_)
    setServerPanel_(ReadServerText());
}
