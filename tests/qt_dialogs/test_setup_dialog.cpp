/*
 * Tests the server settings dialog, built over a MailSettings value owned by the fixture and a
 * callback that receives the server name for the main window's panel. Construction fills the POP3,
 * SMTP and IMAP pages and the check fields from those settings and from Mail.ini. BitBtn1Click
 * refuses line breaks, writes the keys to Mail.ini in a fixed order and updates the settings in
 * memory; closing without it writes nothing. Tests read Mail.ini and the settings back to check
 * values, key order, the port proposed for each security choice, refusals and a failed write.
 */
#include "QtTestSupport.h"
#include "config/Config.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "settings/QtText.h"
#include "settings/Setup.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

using mv::IniFile;
using mv::Ui;

namespace {
// Non-default values, so each field shown can be traced back to one setting.
MailSettings SampleSettings() {
  MailSettings s;
  s.PopHost = "pop.bank.test";
  s.PopPort = 995;
  s.PopUser = "\xE8\xE2\xE0\xED\xEE\xE2"; // "иванов"
  s.PopPassword = "p1";
  s.SmtpHost = "smtp.bank.test";
  s.SmtpPort = 587;
  s.SmtpUser = "ivanov";
  s.SmtpPassword = "p2";
  s.SmtpAuthType = 1;
  s.PersonalEmail = "ivanov@bank.test";
  return s;
}

// The dialog updates settings itself after OK, as the tests read it back, so the fixture keeps it
// alive longer than the dialog; each test starts from a fresh copy.
struct SetupFixture : ::testing::Test {
  mvtest::ScratchDir dir;
  MailSettings settings = SampleSettings();
  QStringList panel; // every caption the server-name panel received
  // Each call to the callback is appended, so panel.last() is the latest name shown.
  std::unique_ptr<TfmSetup> Make() {
    return std::make_unique<TfmSetup>(nullptr, dir.Win1251Path(), settings,
                                      [this](const QString &text) { panel << text; });
  }
};
} // namespace

TEST_F(SetupFixture, ShowsTheSettingsAndNamesTheServerOnThePanel) {
  auto dialog = Make();
  EXPECT_EQ(dialog->windowTitle(), Ui("  Настройка почтовых серверов"));
  EXPECT_EQ(dialog->POPServer->text(), "pop.bank.test");
  EXPECT_EQ(dialog->POPPort->text(), "995");
  EXPECT_EQ(dialog->Account->text(), Ui("иванов"));
  EXPECT_EQ(dialog->SMTPPort->text(), "587");
  EXPECT_EQ(dialog->Email->text(), "ivanov@bank.test");
  // SmtpAuthType 1 selects the second list entry.
  EXPECT_EQ(dialog->cboAuthType->currentIndex(), 1);
  EXPECT_EQ(dialog->Password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog->edtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog->PageControl1->tabText(0), Ui("POP3 установки"));
  EXPECT_EQ(dialog->PageControl1->tabText(1), Ui("SMTP установки"));
  // Construction alone names the POP server once.
  EXPECT_EQ(panel, QStringList{"pop.bank.test"});

  dialog->show();
  // The first page is shown on open.
  EXPECT_EQ(dialog->PageControl1->currentIndex(), 0);
  dialog->PageControl1->setCurrentIndex(1);
  EXPECT_TRUE(dialog->cboAuthType->isVisible()); // the type is offered for change
  EXPECT_TRUE(dialog->lblAuthType->isVisible());
  EXPECT_EQ(dialog->cboAuthType->itemText(2), "AUTH PLAIN");
  dialog->close();
}

TEST_F(SetupFixture, OkWritesEveryKeyAsTypedAndUpdatesTheSettings) {
  auto dialog = Make();
  dialog->show();
  dialog->POPServer->setText("mail.org.test");
  dialog->POPPort->setText("110");
  dialog->Account->setText(Ui("петров"));
  dialog->SMTPPort->setText("abc"); // stored as typed, 25 in memory
  dialog->Email->setText(Ui("петров@org.test"));
  dialog->BitBtn1Click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog->isVisible());

  IniFile ini(dir.Win1251Path() + "Mail.ini");
  EXPECT_EQ(ini.ReadString("Pop3", "ServerName", ""), "mail.org.test");
  EXPECT_EQ(ini.ReadString("Pop3", "ServerUser", ""), "\xEF\xE5\xF2\xF0\xEE\xE2"); // 1251 on disk
  EXPECT_EQ(ini.ReadString("Smtp", "ServerPort", ""), "abc");
  EXPECT_EQ(ini.ReadString("Smtp", "SMTPAuthenticationType", ""), "1");
  // FromQt gives the form the typed text is stored in, for comparison.
  EXPECT_EQ(ini.ReadString("Email", "PersonalEmail", ""), mv::FromQt(Ui("петров@org.test")));
  // Written in the dialog's order: the type comes last, after [Email].
  // The security keys of each section follow its old ones.
  EXPECT_EQ(ini.ReadSection("Pop3"), (std::vector<std::string>{"ServerName", "ServerPort", "ServerUser",
                                                               "ServerPassword", "Security", "Fingerprint"}));
  EXPECT_EQ(ini.ReadSection("Smtp"),
            (std::vector<std::string>{"ServerName", "ServerPort", "ServerUser", "ServerPassword",
                                      "SMTPAuthenticationType", "Security", "Fingerprint"}));

  EXPECT_EQ(settings.PopHost, "mail.org.test");
  EXPECT_EQ(settings.PopPort, 110);
  EXPECT_EQ(settings.PopUser, "\xEF\xE5\xF2\xF0\xEE\xE2");
  // The unreadable port falls back to 25 in memory while the ini keeps the text as typed.
  EXPECT_EQ(settings.SmtpPort, 25);
  EXPECT_EQ(settings.SmtpAuthType, 1);
  EXPECT_EQ(panel.last(), "mail.org.test"); // hiding names the server again
}

TEST_F(SetupFixture, SecurityChoiceProposesThePortAndIsSavedWithTheFingerprint) {
  // Each case starts from POP on implicit TLS and port 995, and SMTP on STARTTLS and port 587. For
  // POP, pick 1 proposes 995, and picks 0 and 2 propose 110. For SMTP, 1 proposes 465, 0 proposes
  // 25 and 2 proposes 587.
  const struct {
    const char *section;
    int pick; // index chosen in "Защита соединения"
    const char *port;
  } cases[] = {{"Pop3", 0, "110"}, {"Pop3", 2, "110"}, {"Pop3", 1, "995"},
               {"Smtp", 1, "465"}, {"Smtp", 0, "25"},  {"Smtp", 2, "587"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.pick));
    // Reset for each case, since the previous case's OK changed settings.
    settings = SampleSettings();
    settings.PopTLS.Mode = TIdTLSOptions::tlsImplicit;
    settings.SmtpTLS.Mode = TIdTLSOptions::tlsStartTLS;
    settings.SmtpTLS.Fingerprint = "AA:BB";
    auto dialog = Make();
    const bool pop = std::string(c.section) == "Pop3";
    QComboBox *choice = pop ? dialog->cboPopSecurity : dialog->cboSmtpSecurity;
    QLineEdit *port = pop ? dialog->POPPort : dialog->SMTPPort;
    QLineEdit *fingerprint = pop ? dialog->edtPopFingerprint : dialog->edtSmtpFingerprint;
    const TIdTLSOptions &tls = pop ? settings.PopTLS : settings.SmtpTLS;
    // The list index equals the stored mode value, so the mode values and the list order must stay
    // aligned.
    EXPECT_EQ(choice->currentIndex(), static_cast<int>(tls.Mode)); // shown as stored, port untouched
    EXPECT_EQ(port->text(), QString::number(pop ? 995 : 587));
    EXPECT_EQ(fingerprint->text(), mv::ToQt(tls.Fingerprint));
    // setCurrentIndex alone does not emit activated, so the port is proposed only after the emit
    // below.
    choice->setCurrentIndex(c.pick);
    emit choice->activated(c.pick); // as a choice by the user
    EXPECT_EQ(port->text(), c.port);
    fingerprint->setText(Ui("ab:cd"));
    dialog->BitBtn1Click();
    IniFile ini(dir.Win1251Path() + "Mail.ini");
    // Security is stored as the index chosen, and the fingerprint as typed, both on disk and in
    // memory.
    EXPECT_EQ(ini.ReadString(c.section, "Security", ""), std::to_string(c.pick));
    EXPECT_EQ(ini.ReadString(c.section, "ServerPort", ""), c.port);
    EXPECT_EQ(ini.ReadString(c.section, "Fingerprint", ""), "ab:cd");
    EXPECT_EQ(tls.Mode, c.pick);
    EXPECT_EQ(tls.Fingerprint, "ab:cd");
  }
}

TEST_F(SetupFixture, LeaveDaysIsShownAndWrittenToTheCheckSection) {
  IniFile ini(dir.Win1251Path() + "Mail.ini");
  // Stored 7 shows as 7. Stored -5 shows as 0 and 99999 as 3650, so the shown value is held
  // between 0 and 3650. Whatever is then set is read back unchanged.
  for (const auto &[stored, shown, typed] : {std::tuple{"7", 7, 30}, {"-5", 0, 0}, {"99999", 3650, 1}}) {
    ini.WriteString("Check", "LeaveDays", stored);
    auto dialog = Make();
    EXPECT_EQ(dialog->spnLeaveDays->value(), shown) << stored;
    dialog->spnLeaveDays->setValue(typed);
    dialog->BitBtn1Click();
    // ReadLeaveDays reads the value back from the Check section.
    EXPECT_EQ(mv::ReadLeaveDays(dir.Win1251Path()), typed);
  }
}

TEST_F(SetupFixture, AnUnshowableAuthTypeIsWrittenBackAsMinusOne) {
  // 7 has no entry in the list, so nothing is selected and the index is -1.
  settings.SmtpAuthType = 7;
  auto dialog = Make();
  EXPECT_EQ(dialog->cboAuthType->currentIndex(), -1);
  dialog->BitBtn1Click();
  // The empty selection is saved as -1 on disk and in memory, replacing 7.
  EXPECT_EQ(IniFile(dir.Win1251Path() + "Mail.ini").ReadString("Smtp", "SMTPAuthenticationType", ""), "-1");
  EXPECT_EQ(settings.SmtpAuthType, -1);
}

TEST_F(SetupFixture, ClosingWithoutOkSavesNothingButThePanelShowsTheEditedServer) {
  auto dialog = Make();
  dialog->show();
  dialog->POPServer->setText("typed.but.not.saved");
  // Closing is not OK, so Mail.ini is never created. The panel still receives the edited name,
  // because hiding the dialog names the server from the field.
  dialog->close();
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.Utf8Path() + "Mail.ini")));
  EXPECT_EQ(settings.PopHost, "pop.bank.test");
  EXPECT_EQ(panel.last(), "typed.but.not.saved");
}

TEST_F(SetupFixture, ALineBreakIsRefusedAndTheDialogStaysOpenWithNothingStored) {
  mvtest::ErrorRecorder errors;
  auto dialog = Make();
  dialog->show();
  // A line break in a field is refused before anything is written.
  dialog->Email->setText("me@bank.test\n[Check]\nCh_Del=1");
  dialog->BitBtn1Click();
  EXPECT_EQ(errors.texts, QStringList{QString::fromStdString(mv::ErrorDisplayText(mv::kLineBreakRefused))});
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.Utf8Path() + "Mail.ini")));
  // The refusal also leaves the settings in memory unchanged.
  EXPECT_EQ(settings.PersonalEmail, "ivanov@bank.test");
  dialog->close();
}

TEST_F(SetupFixture, AFailedWriteIsShownOnceAndTheDialogStillCloses) {
  // A directory where Mail.ini should be makes every write fail.
  ASSERT_TRUE(
      QDir().mkpath(QString::fromStdString(dir.Utf8Path() + "Mail.ini"))); // cannot be written as a file
  mvtest::ErrorRecorder errors;
  auto dialog = Make();
  dialog->show();
  dialog->POPServer->setText("new.host");
  dialog->BitBtn1Click();
  ASSERT_EQ(errors.texts.size(), 1);
  EXPECT_TRUE(errors.texts[0].startsWith("Unable to write to ")) << errors.texts[0].toStdString();
  // Unlike a refusal, a failed write still closes the dialog, and the error is shown once rather
  // than once per key.
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(settings.PopHost, "pop.bank.test"); // the first key failed: nothing stored in memory
}

TEST_F(SetupFixture, ImapPageAndProtocolChoiceAreShownAndSaved) {
  settings.Imap.Host = "imap.bank.test";
  settings.Imap.TLS.Mode = TIdTLSOptions::tlsImplicit;
  // Implicit TLS on port 993, so the security list shows index 1.
  settings.Imap.Port = 993;
  auto dialog = Make();
  EXPECT_EQ(dialog->PageControl1->tabText(2), Ui("IMAP установки"));
  EXPECT_EQ(dialog->cboProtocol->currentText(), "POP3");
  EXPECT_EQ(dialog->edtImapPort->text(), "993");
  EXPECT_EQ(dialog->cboImapSecurity->currentIndex(), 1);
  // With no folders set, the fields show INBOX and a default done folder.
  EXPECT_EQ(dialog->edtImapFolder->text(), "INBOX");
  EXPECT_EQ(dialog->edtImapDoneFolder->text(), Ui("Разобранные"));
  EXPECT_EQ(dialog->edtImapPassword->echoMode(), QLineEdit::Password);
  // Implicit TLS (index 1) proposes 993, and the other two choices propose 143.
  for (const auto &[pick, port] : {std::pair{2, "143"}, std::pair{0, "143"}, std::pair{1, "993"}}) {
    dialog->cboImapSecurity->setCurrentIndex(pick);
    emit dialog->cboImapSecurity->activated(pick); // as a choice by the user
    EXPECT_EQ(dialog->edtImapPort->text(), port);
  }
  dialog->show();
  // Index 1 of the protocol list is IMAP, saved as imap under Check.
  dialog->cboProtocol->setCurrentIndex(1);
  dialog->edtImapAccount->setText(Ui("петров"));
  dialog->edtImapDoneFolder->setText(Ui("Готово"));
  dialog->BitBtn1Click();
  IniFile ini(dir.Win1251Path() + "Mail.ini");
  EXPECT_EQ(ini.ReadString("Check", "Protocol", ""), "imap");
  EXPECT_EQ(ini.ReadString("Imap", "ServerName", ""), "imap.bank.test");
  EXPECT_EQ(ini.ReadString("Imap", "ServerUser", ""), mv::FromQt(Ui("петров")));
  EXPECT_EQ(ini.ReadString("Imap", "Security", ""), "1");
  EXPECT_EQ(ini.ReadString("Imap", "DoneFolder", ""), mv::FromQt(Ui("Готово")));
  EXPECT_EQ(settings.Protocol, MailProtocol::Imap);
  EXPECT_EQ(settings.Imap.DoneFolder, mv::FromQt(Ui("Готово")));
  EXPECT_EQ(panel.last(), "imap.bank.test"); // the panel names the server mail is read from
}
