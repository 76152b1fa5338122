#pragma once
// The mail server settings dialog: shows MailSettings, and on OK writes the
// ten values of the plain servers, then each server's security and pinned
// fingerprint, then the protocol choice and the IMAP server, to Mail.ini and
// into MailSettings.
#include "config/Config.h"

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TfmSetup : public QDialog {
  Q_OBJECT
public:
  // setServerPanel receives the text of the server the mail is read from
  // (POP3 or IMAP, as chosen) for the main window's server-name panel (at
  // creation and whenever the dialog hides).
  TfmSetup(QWidget *parent, std::string baseDir, MailSettings &settings,
           std::function<void(const QString &)> setServerPanel);

  // "Получать почту по протоколу": POP3 or IMAP, in the order of MailProtocol.
  QComboBox *cboProtocol;
  QTabWidget *PageControl1;
  QLineEdit *POPServer;
  QLineEdit *POPPort;
  QLineEdit *Account;
  QLineEdit *Password;
  QLineEdit *SMTPServer;
  QLineEdit *SMTPPort;
  QLineEdit *edtAccount;
  QLineEdit *edtPassword;
  QLineEdit *Email;
  QLabel *lblAuthType;
  QComboBox *cboAuthType; // none, AUTH LOGIN, AUTH PLAIN
  // "Защита соединения" (Нет / SSL/TLS / STARTTLS) and the pinned
  // fingerprint of each server. Choosing a mode proposes its usual port.
  QComboBox *cboPopSecurity;
  QLineEdit *edtPopFingerprint;
  QComboBox *cboSmtpSecurity;
  QLineEdit *edtSmtpFingerprint;
  // "Оставлять на сервере": with removal off, how many days a filed message
  // stays on the server ([Check] LeaveDays; 0 shown as "без срока").
  QSpinBox *spnLeaveDays;
  // The page "IMAP установки".
  QLineEdit *edtImapServer;
  QLineEdit *edtImapPort;
  QLineEdit *edtImapAccount;
  QLineEdit *edtImapPassword;
  QComboBox *cboImapSecurity;
  QLineEdit *edtImapFingerprint;
  QLineEdit *edtImapFolder;
  QLineEdit *edtImapDoneFolder;
  QPushButton *BitBtn1;

  void BitBtn1Click();

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  void FormCreate();
  mv::SetupTexts Texts() const;
  QString ReadServerText() const;

  std::string baseDir_;
  MailSettings &settings_;
  std::function<void(const QString &)> setServerPanel_;
};
