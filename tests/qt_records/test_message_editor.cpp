/*
 * Drives the message editor window against a local SMTP server. Each send is checked twice: as the
 * bytes the server received and as Python's email package parses them. The test also checks the
 * copies the editor writes under Send/, and that a send to a refused port leaves the form filled
 * and writes no copy. Two table-driven tests call the composer's line wrapping and copy naming
 * directly. EditorTest::SetUp skips every fixture test when the SMTP helper cannot run, and writes
 * a 5000-byte pseudo-random attachment that has a Cyrillic name on disk.
 */
#include "../qt_dialogs/QtTestSupport.h"
#include "RealServers.h"
#include "RecordsSupport.h"
#include "compose/Composer.h"
#include "compose/MessageEditor.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "records/StoredMessages.h"
#include "settings/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <fstream>
#include <random>

namespace {
// What Python's email package makes of a received message.
QJsonObject AsPythonReadsIt(const std::string &content) {
  // The script reads the raw message from stdin and prints one JSON object. It holds the chosen
  // headers (an empty string when a header is absent), each attachment's file name and content in
  // hex, and the text/plain part with CRLF turned into LF plus its charset. Multipart containers
  // are skipped, so only leaf parts are looked at.
  static const char *script = R"(
import email, email.policy, json, sys
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
out = {k: str(m.get(k, '')) for k in ('To', 'Cc', 'Subject', 'X-Priority', 'Disposition-Notification-To', 'Message-ID')}
out['attachments'] = []
for part in m.walk():
    if part.is_multipart():
        continue
    if part.get_content_disposition() == 'attachment':
        out['attachments'].append({'name': part.get_filename(), 'hex': part.get_content().hex()})
    elif part.get_content_type() == 'text/plain':
        out['text'] = part.get_content().replace('\r\n', '\n')
        out['charset'] = part.get_content_charset()
print(json.dumps(out))
)";
  QProcess python;
  // The script goes in with -c so that stdin stays free for the message bytes.
  python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script)});
  python.write(QByteArray::fromStdString(content));
  // Closing the write channel gives the script its end of input; otherwise its read would wait
  // until the 60-second timeout.
  python.closeWriteChannel();
  python.waitForFinished(60000);
  // If python3 fails or times out, stdout is empty and the parsed object is empty, so each field
  // check fails on its own instead of crashing the test.
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A Cyrillic name reaches every mail program only encoded.
constexpr const char *kAttachmentName = "Счёт на оплату №5.bin";

// Presses the button and answers the notice that follows a send; returns its text.
QString SendAndAcknowledge(TfrmMessageEditor &editor) {
  QString notice;
  // The handler is armed before the click so it is in place when the notice appears. It keeps the
  // text only from a QMessageBox, but it closes any modal so the click can return.
  mvtest::WhenModal([&](QWidget *modal) {
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (box)
      notice = box->text();
    modal->close();
  });
  editor.bbtnOk->click();
  return notice;
}

// Each test gets a fresh scratch directory, default settings pointed at loopback, and an
// attachment file written by SetUp.
struct EditorTest : ::testing::Test {
  mvtest::ScratchDir dir;
  MailSettings settings;
  std::string attachment;
  QByteArray attachmentBytes;
  void SetUp() override {
    if (!SmtpServer::Available())
      GTEST_SKIP() << "python3-aiosmtpd is not installed";
    // Send/ is where the editor writes its copies of sent messages; the later checks look for
    // SMsg.eml and C1_SMsg.eml there.
    ASSERT_TRUE(mv::ForceDirectories(dir.Win1251Path() + "Send/"));
    settings.SmtpHost = "127.0.0.1";
    settings.PersonalEmail = "desk@example.org";
    // The fixed seed gives the same 5000 bytes on every run. Each 32-bit draw keeps only its low
    // byte, so the attachment is arbitrary binary data rather than text.
    std::mt19937 random(13);
    for (int i = 0; i < 5000; ++i)
      attachmentBytes.append(static_cast<char>(random()));
    // The path stays in Win1251 as the editor's API takes it; ToDiskPath converts it only for the
    // stream that writes the file.
    attachment = dir.Win1251Path() + mv::Utf8ToWin1251(kAttachmentName);
    std::ofstream(mv::ToDiskPath(attachment), std::ios::binary) << attachmentBytes.toStdString();
  }
};
} // namespace

TEST_F(EditorTest, SendsThroughTheServerKeepsCopiesAndAFailureKeepsTheFields) {
  SmtpServer server;
  settings.SmtpPort = server.Port();
  TfrmMessageEditor editor(nullptr, settings, dir.Win1251Path() + "Send/");
  mvtest::ErrorRecorder errors;
  editor.show();
  // The default priority is the entry at index 2, the same index the form returns to after a send.
  EXPECT_EQ(editor.cboPriority->currentText(), mv::Ui("Обычный"));
  EXPECT_EQ(editor.edtTo->text(), ""); // no made-up first recipient
  editor.edtTo->setText("a@example.org, b@example.org");
  editor.edtCC->setText("c@example.org");
  editor.edtSubject->setText(mv::Ui("Отчёт за месяц"));
  // Index 1 arrives as the header X-Priority: 2 further down.
  editor.cboPriority->setCurrentIndex(1);
  // A checked receipt box makes the message carry Disposition-Notification-To with
  // settings.PersonalEmail.
  editor.chkReturnReciept->setChecked(true);
  QString longParagraph;
  // Two hundred Cyrillic words of two bytes a letter in UTF-8 make one paragraph of over 2000
  // bytes, far past the longest line SMTP may carry, so the composer must wrap it.
  for (int i = 0; i < 200; ++i)
    longParagraph += mv::Ui("слово%1 ").arg(i);
  const QString text = mv::Ui("Добрый день!\n") + longParagraph + mv::Ui("\nконец");
  editor.Memo1->setPlainText(text);
  // The name in the list is shown in UTF-8 while the file was added by its Win1251 path.
  editor.AddAttachmentFile(attachment);
  ASSERT_EQ(editor.lvFiles->topLevelItemCount(), 1);
  EXPECT_EQ(editor.lvFiles->topLevelItem(0)->text(0), QString::fromUtf8(kAttachmentName));
  mvtest::SaveShot(editor, "message-editor");

  EXPECT_EQ(SendAndAcknowledge(editor), mv::Ui("Сообщение отправлено"));
  // An empty ErrorRecorder means no error window appeared during the send.
  EXPECT_EQ(errors.texts, QStringList{});
  // The next message starts from an empty form.
  for (const QLineEdit *field : {editor.edtTo, editor.edtSubject, editor.edtCC})
    EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(editor.Memo1->toPlainText().isEmpty());
  EXPECT_EQ(editor.lvFiles->topLevelItemCount(), 0);
  EXPECT_EQ(editor.cboPriority->currentIndex(), 2);
  EXPECT_FALSE(editor.chkReturnReciept->isChecked());
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  ASSERT_EQ(server.Messages().size(), 1u);
  const SmtpServer::Received received = server.Messages()[0];
  // The envelope lists every recipient, To addresses first and then Cc, even though Cc is a
  // separate header.
  EXPECT_EQ(received.RcptTos, (std::vector<std::string>{"a@example.org", "b@example.org", "c@example.org"}));
  const QJsonObject read = AsPythonReadsIt(received.Content);
  EXPECT_EQ(read["To"].toString(), "a@example.org, b@example.org");
  EXPECT_EQ(read["Cc"].toString(), "c@example.org");
  EXPECT_EQ(read["Subject"].toString(), mv::Ui("Отчёт за месяц"));
  EXPECT_EQ(read["X-Priority"].toString(), "2");
  EXPECT_EQ(read["Disposition-Notification-To"].toString(), "desk@example.org");
  // The long paragraph arrives in lines SMTP carries, broken at blanks only.
  const QString arrived = read["text"].toString();
  // Line length is measured in bytes after conversion from QString, since the limit applies to
  // bytes and not to characters.
  for (const QString &line : arrived.split('\n'))
    EXPECT_LE(mv::FromQt(line).size(), mv::kMaxLineBytes);
  // The typed text has 2 line breaks, so more than 7 proves the long paragraph was split.
  EXPECT_GT(arrived.count('\n'), text.count('\n') + 5);
  // With breaks turned back into blanks, the text must read as typed. Wrapping may only have
  // turned blanks into breaks, without splitting, losing or adding a word.
  EXPECT_EQ(QString(arrived).replace('\n', ' ').trimmed(), QString(text).replace('\n', ' '));
  const QJsonArray attachments = read["attachments"].toArray();
  ASSERT_EQ(attachments.size(), 1);
  EXPECT_EQ(attachments[0].toObject()["name"].toString(), QString::fromUtf8(kAttachmentName));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[0-9.]+@example\\.org>$"))
                  .match(read["Message-ID"].toString())
                  .hasMatch())
      << read["Message-ID"].toString().toStdString();
  // The raw message carries no 8-bit byte in any header line.
  const std::string head = received.Content.substr(0, received.Content.find("\r\n\r\n"));
  EXPECT_EQ(
      std::count_if(head.begin(), head.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
      0);
  // Equal hex proves the attachment bytes came through the transfer encoding unchanged.
  EXPECT_EQ(attachments[0].toObject()["hex"].toString(), QString::fromLatin1(attachmentBytes.toHex()));
  EXPECT_TRUE(mv::FileExists(dir.Win1251Path() + "Send/SMsg.eml"));

  // Without the attachment, sent again: a plain message that names its charset.
  editor.edtTo->setText("a@example.org, b@example.org");
  // The form was cleared by the send, so the recipients are typed again. The attachment is added
  // and then removed with Button1 while it is the current item, so the second message has no
  // attachment.
  editor.AddAttachmentFile(attachment);
  editor.lvFiles->setCurrentItem(editor.lvFiles->topLevelItem(0));
  editor.Button1->click();
  EXPECT_EQ(editor.lvFiles->topLevelItemCount(), 0);
  editor.Memo1->setPlainText(mv::Ui("Привет, коллеги!"));
  editor.chkReturnReciept->setChecked(false);
  SendAndAcknowledge(editor);
  ASSERT_EQ(server.Messages().size(), 2u);
  const QJsonObject plain = AsPythonReadsIt(server.Messages()[1].Content);
  // Without attachments the message is a single text part whose charset parameter is windows-1251.
  EXPECT_EQ(plain["charset"].toString(), "windows-1251");
  EXPECT_EQ(plain["text"].toString().trimmed(), mv::Ui("Привет, коллеги!"));
  // An empty value comes from the script's default, so the header is absent now that the receipt
  // box is unchecked.
  EXPECT_EQ(plain["Disposition-Notification-To"].toString(), "");
  EXPECT_TRUE(plain["attachments"].toArray().isEmpty());
  // SMsg.eml already exists, so the second copy takes the first free numbered name.
  EXPECT_TRUE(mv::FileExists(dir.Win1251Path() + "Send/C1_SMsg.eml"));
  // Both copies are what the viewer of sent messages lists.
  EXPECT_EQ(mv::ListStoredMessages(dir.Win1251Path() + "Send/", mv::StoredKind::Sent).Rows.size(), 2u);

  // Nothing listens any more: the error is shown in words a clerk reads, no
  // copy, the fields stay.
  editor.edtTo->setText("a@example.org, b@example.org");
  editor.Memo1->setPlainText(mv::Ui("Привет, коллеги!"));
  // The editor holds the same settings object, as the expected error naming port 1 shows. Port 1
  // on loopback has no listener, so the connection is refused.
  settings.SmtpPort = 1; // refused on loopback
  // The button is clicked directly because no success notice is expected; the failure goes to the
  // ErrorRecorder.
  editor.bbtnOk->click();
  ASSERT_EQ(errors.texts.size(), 1);
  EXPECT_EQ(errors.texts[0],
            mv::Ui("Сервер 127.0.0.1:1 не отвечает: соединение отклонено. Проверьте адрес и порт "
                   "в настройках."));
  // A failed send writes no copy, so the next free name C2_SMsg.eml stays unused.
  EXPECT_FALSE(mv::FileExists(dir.Win1251Path() + "Send/C2_SMsg.eml"));
  EXPECT_EQ(editor.edtTo->text(), "a@example.org, b@example.org");
  EXPECT_EQ(editor.Memo1->toPlainText(), mv::Ui("Привет, коллеги!"));
  // The dialog result is still Accepted from the earlier successful send; the failure does not
  // change it.
  EXPECT_EQ(editor.result(), QDialog::Accepted);
}

// The cases show two limits. Lines break at the last blank within 76 bytes, and a line with no
// blank is cut hard at 998 bytes.
TEST(Composer, LongParagraphsAreWrappedAtBlanksAndCutWithoutThem) {
  std::string words; // 120 words of 9 letters and a blank: 1200 bytes
  while (words.size() < 1200)
    words += "abcdefghi ";
  // Seven words with their six blanks make 69 bytes; an eighth word would reach 79, past 76. That
  // gives 17 full lines of 119 words, and the 120th word keeps its trailing blank, making 10
  // bytes.
  std::vector<std::size_t> wordLines(17, 69); // 7 words a line, the blank at the break dropped
  wordLines.push_back(10);
  struct Case {
    std::string paragraph;
    std::vector<std::size_t> lengths; // of the lines it becomes
  } cases[] = {
      {"", {0}},
      {std::string(998, 'x'), {998}},
      {std::string(2000, 'x'), {998, 998, 4}},
      {words, wordLines},
      // no blank within 76 bytes: the first blank after them
      {std::string(100, 'y') + " " + std::string(950, 'z'), {100, 950}},
      {std::string(1000, 'y') + " " + std::string(10, 'z'), {998, 13}},
  };
  for (const Case &c : cases) {
    std::vector<std::size_t> lengths;
    // WrapLongLines takes a list of lines; each case passes one paragraph and measures the lines
    // it becomes.
    for (const std::string &line : mv::WrapLongLines({c.paragraph}))
      lengths.push_back(line.size());
    // The first 20 characters of the paragraph name the failing case.
    EXPECT_EQ(lengths, c.lengths) << c.paragraph.substr(0, 20);
  }
}

TEST(Composer, CopiesTakeTheFirstFreeName) {
  mvtest::ScratchDir dir;
  struct Case {
    std::vector<const char *> existing;
    const char *next;
  } cases[] = {{{}, "SMsg.eml"},
               {{"SMsg.eml"}, "C1_SMsg.eml"},
               {{"SMsg.eml", "C1_SMsg.eml", "C3_SMsg.eml"}, "C2_SMsg.eml"}};
  // Files are not removed between cases, so each case adds to what the previous ones wrote; with
  // C1 and C3 present, the gap C2 is the first free name.
  for (const Case &c : cases) {
    for (const char *name : c.existing)
      std::ofstream(dir.Utf8Path() + name) << "x";
    // The files were written through the UTF-8 path and are looked up through the Win1251 one; the
    // names are ASCII, so both paths lead to the same files.
    EXPECT_EQ(mv::FreeSentCopyPath(dir.Win1251Path()), dir.Win1251Path() + c.next);
  }
}
