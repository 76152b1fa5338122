/*
 * A dialog that edits one long-lived message, IdMsgSend, and sends it with one SMTP client. Send
 * gathers the widgets into EditorFields, then calls FillMessage, ConfigureSmtp and SendAndKeepCopy
 * in that order, so attachments added earlier stay until ClearForm deletes them. Each change to
 * the attachments goes straight into the message's parts; after an add, RebuildList refills the
 * list from those parts, and a removal deletes the row itself. The button handlers run inside
 * mv::RunCommand.
 */
#include "compose/MessageEditor.h"

#include "compose/Composer.h"
#include "desk/ErrorTexts.h"
#include "settings/ErrorDisplay.h"
#include "settings/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using mv::Ui;

namespace {
// RebuildList stores each listed part's content type under this item data role.
constexpr int kContentTypeRole = Qt::UserRole;

// The label's mnemonic moves focus to its field.
QLabel *Buddy(const char *text, QWidget *field) {
  auto *label = new QLabel(Ui(text));
  label->setBuddy(field);
  return label;
}
} // namespace

TfrmMessageEditor::TfrmMessageEditor(QWidget *parent, const MailSettings &settings, std::string sendDir)
    : QDialog(parent), settings_(settings), sendDir_(std::move(sendDir)) {
  setWindowTitle(Ui("Редактор сообщения"));
  IdMsgSend.SetAttachmentEncoding("MIME");
  IdMsgSend.ContentType = "text/plain";
  IdMsgSend.SetEncoding(meMIME);
  IdMsgSend.DeleteTempFiles = false;
  IdMsgSend.Priority = mpNormal;

  edtTo = new QLineEdit;
  edtSubject = new QLineEdit;
  edtCC = new QLineEdit;
  cboPriority = new QComboBox;
  cboPriority->addItems({Ui("Наивысший"), Ui("Высокий"), Ui("Обычный"), Ui("Низкий"), Ui("Наинизший")});
  // The combo index is used as a TIdMessagePriority value: the items run from highest to lowest,
  // so mpNormal selects "Обычный". FillMessage range-checks the index against the same enum.
  cboPriority->setCurrentIndex(IdMsgSend.Priority);
  chkReturnReciept = new QCheckBox(Ui("&Уведомление"));

  auto *fields = new QGridLayout;
  fields->addWidget(Buddy("&Кому:", edtTo), 0, 0);
  fields->addWidget(edtTo, 0, 1, 1, 3);
  fields->addWidget(Buddy("&Тема:", edtSubject), 1, 0);
  fields->addWidget(edtSubject, 1, 1, 1, 3);
  fields->addWidget(Buddy("Ко&пия:", edtCC), 2, 0);
  fields->addWidget(edtCC, 2, 1, 1, 3);
  fields->addWidget(Buddy("&Приоритет:", cboPriority), 3, 0);
  fields->addWidget(cboPriority, 3, 1);
  fields->addWidget(chkReturnReciept, 3, 2);

  auto *attachments = new QGroupBox(Ui(" Вложение "));
  lvFiles = new QTreeWidget;
  lvFiles->setColumnCount(1);
  lvFiles->setHeaderLabels({Ui("Файл / Тип")});
  lvFiles->setColumnWidth(0, 220);
  lvFiles->setRootIsDecorated(false);
  lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFiles->setFixedWidth(240);
  btnAttachment = new QPushButton(Ui("Присоединить"));
  btnAttachment->setToolTip(Ui("Присоединить файл к сообщению"));
  Button1 = new QPushButton(Ui("Удалить"));
  auto *attachmentButtons = new QHBoxLayout;
  attachmentButtons->addWidget(btnAttachment);
  attachmentButtons->addWidget(Button1);
  auto *attachmentLayout = new QVBoxLayout(attachments);
  attachmentLayout->addWidget(lvFiles, 1);
  attachmentLayout->addLayout(attachmentButtons);

  auto *top = new QHBoxLayout;
  top->addLayout(fields, 1);
  top->addWidget(attachments);

  Memo1 = new QPlainTextEdit;
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // About the width of the lines a long paragraph is sent as.
  Memo1->setMinimumWidth(Memo1->fontMetrics().horizontalAdvance(QString(mv::kWrapColumn, QLatin1Char('n'))) +
                         30);
  Memo1->setMinimumHeight(260);

  bbtnCancel = new QPushButton(Ui("Отмена"));
  bbtnCancel->setToolTip(Ui("Закрыть окно"));
  bbtnOk = new QPushButton(Ui("&Отправить"));
  bbtnOk->setToolTip(Ui("Отправить сообщение сейчас"));
  bbtnOk->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(bbtnOk);
  buttons->addWidget(bbtnCancel);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Memo1, 1);
  layout->addLayout(buttons);
  // The dialog keeps the size its layout asks for and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(bbtnOk, &QPushButton::clicked, this, &TfrmMessageEditor::bbtnOkClick);
  connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnAttachment, &QPushButton::clicked, this,
          [this] { mv::RunCommand([this] { btnAttachmentClick(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { mv::RunCommand([this] { Button1Click(); }); });
}

std::string TfrmMessageEditor::Send() {
  mv::EditorFields fields;
  // FromQt gives the Windows-1251 text the message carries, the same form AddAttachmentFile takes
  // as path1251.
  fields.To = mv::FromQt(edtTo->text());
  fields.Subject = mv::FromQt(edtSubject->text());
  fields.Cc = mv::FromQt(edtCC->text());
  fields.PriorityIndex = cboPriority->currentIndex();
  fields.ReturnReceipt = chkReturnReciept->isChecked();
  // Each '\n' separates one paragraph, and an empty text gives a single empty paragraph.
  for (const QString &paragraph : Memo1->toPlainText().split(QLatin1Char('\n')))
    fields.Paragraphs.push_back(mv::FromQt(paragraph));
  mv::FillMessage(IdMsgSend, fields, settings_);
  mv::ConfigureSmtp(SMTP, settings_);
  try {
    return mv::SendAndKeepCopy(SMTP, IdMsgSend, sendDir_);
  } catch (const std::exception &e) {
    // Any std::exception from the send is rethrown as an EIdException whose text comes from
    // ServerErrorText with the configured host and port.
    throw EIdException(mv::ServerErrorText(e, {settings_.SmtpHost, settings_.SmtpPort}));
  }
}

// The window closes with OK whether or not the send went through. After a
// failure the fields stay, so reopening and pressing the button again
// retries; after a send the user is told, and the next message starts from
// an empty form.
void TfrmMessageEditor::bbtnOkClick() {
  bool sent = false;
  mv::RunCommand([this, &sent] {
    Send();
    sent = true;
  });
  // The dialog closes before the success box is shown, so that box opens over the parent window.
  accept();
  if (!sent)
    return;
  ClearForm();
  QMessageBox::information(parentWidget(), mv::ProgramTitle(), Ui("Сообщение отправлено"));
}

void TfrmMessageEditor::ClearForm() {
  for (QLineEdit *field : {edtTo, edtSubject, edtCC})
    field->clear();
  Memo1->clear();
  cboPriority->setCurrentIndex(mpNormal);
  chkReturnReciept->setChecked(false);
  // Parts are deleted from the back; together with RebuildList this empties the attachment list
  // shown.
  for (int i = IdMsgSend.Parts.Count() - 1; i >= 0; --i)
    IdMsgSend.Parts.Delete(i);
  RebuildList();
  edtTo->setFocus();
}

void TfrmMessageEditor::btnAttachmentClick() {
  const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), Ui("все файлы (*)"));
  if (!file.isEmpty())
    AddAttachmentFile(mv::FromQt(file));
}

void TfrmMessageEditor::AddAttachmentFile(const std::string &path1251) {
  mv::AddAttachment(IdMsgSend, path1251);
  RebuildList();
}

void TfrmMessageEditor::Button1Click() {
  QTreeWidgetItem *entry = lvFiles->currentItem();
  // Nothing happens without a current, selected row.
  if (!entry || !entry->isSelected())
    return;
  // The row's text is the attachment's file name, and every attachment of that name is removed.
  mv::RemoveAttachments(IdMsgSend, mv::FromQt(entry->text(0)));
  delete entry;
}

void TfrmMessageEditor::RebuildList() {
  lvFiles->clear();
  for (const mv::PartEntry &part : mv::PartEntries(IdMsgSend)) {
    auto *entry = new QTreeWidgetItem(lvFiles, {mv::ToQt(part.Text)});
    entry->setData(0, kContentTypeRole, mv::ToQt(part.ContentType));
  }
}
