/*
 * Turns the courier's observer calls into changes on the main window's controls. Status texts go
 * to the status bars, and message rows go to the header list with an icon, an image number,
 * strike-out and a tooltip for each mark. The selected message's header fields, body and
 * attachments go to the lower pane. The view holds no state of its own beyond the window reference
 * w_: ShowMessageView fills the labels, picks plain or HTML display in ShowBody and rebuilds the
 * attachment list, and ClearMessageView empties the same widgets. FileRouted feeds the window's
 * counters for the current cycle, and FileOnlyNewMail asks the user before the first visit of a
 * large mailbox.
 */
#include "app/DeskView.h"

#include "app/Main.h"
#include "app/Panels.h"
#include "desk/Courier.h"
#include "htmlview/HtmlView.h"
#include "settings/ErrorDisplay.h"
#include "settings/QtText.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

using mv::ToQt;
using mv::Ui;

namespace {
// The image list's pictures, from the style's standard icons: picture 5
// stands for attachments and for rows marked all at once, picture 10 for a
// row marked by hand.
QIcon RowIcon(mv::RowMark mark) {
  // Marked gets the trash icon, MarkedAll the link icon, and Listed the plain file icon. The same
  // link icon marks attachment rows in ShowMessageView.
  const QStyle::StandardPixmap pixmap = mark == mv::RowMark::Marked      ? QStyle::SP_TrashIcon
                                        : mark == mv::RowMark::MarkedAll ? QStyle::SP_FileLinkIcon
                                                                         : QStyle::SP_FileIcon;
  return QApplication::style()->standardIcon(pixmap);
}
} // namespace

void TDeskView::ShowStatus(const std::string &text) {
  w_.ShowStatus(ToQt(text));
}

std::string TDeskView::StatusText() const {
  return mv::FromQt(w_.StatusText());
}

void TDeskView::ShowBusy(bool busy) {
  w_.ShowBusy(busy);
}

void TDeskView::ShowConnected(bool connected) {
  w_.ShowConnected(connected);
}

void TDeskView::ShowFileStatus(int messageCount, int mailboxKB) {
  // The counts are stored on the window first because its ShowFileStatus takes no arguments and
  // formats these two fields into the second status bar.
  w_.MessageCount = messageCount;
  w_.MailboxKB = mailboxKB;
  w_.ShowFileStatus();
}

void TDeskView::ClearLabels() {
  // These are the ten header value labels that the window's header panel builds and
  // ShowMessageView fills.
  for (QLabel *label : {w_.From, w_.Cc, w_.Subject, w_.Date, w_.Receipt, w_.Organization, w_.Priority,
                        w_.CTyp, w_.Recipients, w_.C_encode})
    label->clear();
}

void TDeskView::ShowEmptyMailbox() {
  // The lower pane is emptied along with the rows, so no fields of a message from the previous
  // list stay visible.
  w_.lvHeaders->clear();
  ClearMessageView();
}

void TDeskView::ClearMessageRows() {
  w_.lvHeaders->clear();
}

void TDeskView::AddMessageRow(const mv::MessageRow &row) {
  auto *item =
      new QTreeWidgetItem(w_.lvHeaders, {ToQt(row.Caption), ToQt(row.From), ToQt(row.Date), ToQt(row.Size)});
  // The fourth sub-item has no column; the status texts quote it.
  item->setData(0, Qt::UserRole, ToQt(row.Extra));
  // Each new row starts as Listed, which gives it image number 2 and the plain font. Its index is
  // looked up because SetRowMark works by position.
  SetRowMark(w_.lvHeaders->indexOfTopLevelItem(item), mv::RowMark::Listed);
  // The newest row becomes the current item, so while the list fills, the selection follows the
  // last row added.
  w_.lvHeaders->setCurrentItem(item);
}

// A row marked for deletion is struck through and greyed besides its icon:
// the style's icons alone hardly differ in a list.
void TDeskView::SetRowMark(int row, mv::RowMark mark) {
  // A row index outside the list yields a null item, and the call then does nothing.
  QTreeWidgetItem *item = w_.lvHeaders->topLevelItem(row);
  if (!item)
    return;
  item->setIcon(0, RowIcon(mark));
  // The image number is stored beside the icon under kRowIconRole, as RowImage maps it: 5 for
  // MarkedAll, 10 for Marked, 2 for Listed.
  item->setData(0, kRowIconRole, RowImage(mark));
  // Both Marked and MarkedAll count as marked. Only Listed restores the default font, the default
  // brush and an empty tooltip.
  const bool marked = mark != mv::RowMark::Listed;
  for (int column = 0; column < item->columnCount(); ++column) {
    QFont font = item->font(column);
    font.setStrikeOut(marked);
    item->setFont(column, font);
    item->setForeground(column, marked ? QBrush(Qt::gray) : QBrush());
    item->setToolTip(column, marked ? mv::Ui("Помечено для удаления с сервера") : QString());
  }
}

void TDeskView::ShowProgress(int percent) {
  // A negative percent hides the bar. A value from 0 to 100 shows it at that value, within the
  // range the window sets.
  if (percent < 0) {
    w_.ProgressBar1->hide();
    return;
  }
  w_.ProgressBar1->setValue(percent);
  w_.ProgressBar1->show();
}

void TDeskView::ShowBody(const mv::MessageViewContents &contents) {
  const QString text = QString::fromStdString(contents.BodyUtf8);
  // The body text goes into the plain-text editor even for HTML, so the editor holds the current
  // body whichever widget is shown.
  w_.Memo1->setPlainText(text);
  w_.htmlView1->clear();
  // Only one of the two body widgets is visible at a time. The HTML view gets the whole body as a
  // single line.
  if (contents.Html) {
    w_.Memo1->hide();
    w_.htmlView1->LoadLines({text});
    w_.htmlView1->show();
  } else {
    w_.htmlView1->hide();
    w_.Memo1->show();
  }
}

void TDeskView::ShowMessageView(const mv::MessageViewContents &c) {
  // Pairs each label with the field it shows; this is the same set of ten that ClearLabels clears,
  // so a new header field belongs in both places and in the window's header panel.
  const std::pair<QLabel *, const std::string *> labels[] = {{w_.From, &c.From},
                                                             {w_.Recipients, &c.Recipients},
                                                             {w_.Cc, &c.Cc},
                                                             {w_.Subject, &c.Subject},
                                                             {w_.Date, &c.Date},
                                                             {w_.Receipt, &c.Receipt},
                                                             {w_.Organization, &c.Organization},
                                                             {w_.Priority, &c.Priority},
                                                             {w_.CTyp, &c.CTyp},
                                                             {w_.C_encode, &c.C_encode}};
  for (const auto &[label, text] : labels)
    label->setText(ToQt(*text));
  // The first status panel repeats the selected row's caption. With no current row, the panel
  // keeps its previous text.
  if (QTreeWidgetItem *row = w_.lvHeaders->currentItem())
    w_.StatusBar1->SetText(0, row->text(0));
  ShowBody(c);
  // Attachment rows are rebuilt from scratch for each message. The panel and the save command
  // follow whether the list is empty, while the paper clip follows the contents' own PaperClip
  // flag.
  w_.lvMessageParts->clear();
  for (const auto &attachment : c.Attachments) {
    auto *item =
        new QTreeWidgetItem(w_.lvMessageParts, {ToQt(attachment.Name), ToQt(attachment.ContentType)});
    item->setIcon(0, RowIcon(mv::RowMark::MarkedAll));
  }
  w_.pnlAttachments->setVisible(!c.Attachments.empty());
  w_.Image1->setVisible(c.PaperClip);
  w_.SaveAttachments.SetEnabled(!c.Attachments.empty());
}

void TDeskView::ClearMessageView() {
  // Empties the widgets that ShowMessageView fills, then hides the attachment panel and the paper
  // clip.
  w_.lvMessageParts->clear();
  w_.Memo1->clear();
  w_.htmlView1->clear();
  ClearLabels();
  w_.pnlAttachments->hide();
  w_.Image1->hide();
}

void TDeskView::ShowTextPart(const std::string &utf8) {
  // Replaces only the editor's text; it does not switch between the editor and the HTML view.
  w_.Memo1->setPlainText(QString::fromStdString(utf8));
}

void TDeskView::ShowAttachmentPanel() {
  w_.pnlAttachments->show();
}

void TDeskView::ProcessMessages() {
  // Runs pending events so the window repaints and reacts while the caller is busy.
  QCoreApplication::processEvents();
}

// Messages are processed one after the other, so a file of another message
// than the last one counted starts the next message.
void TDeskView::FileRouted(const std::string & /*targetPath*/) {
  // Every routed file counts, but the message count rises only when CurrentMessage changes. For
  // example, three files from message A and then one from B give 4 files and 2 messages.
  ++w_.FilesFiledInCycle;
  const void *message = w_.Desk().CurrentMessage;
  if (message != w_.lastFiledMessage) {
    w_.lastFiledMessage = message;
    ++w_.MessagesFiledInCycle;
  }
}

bool TDeskView::FileOnlyNewMail(int messageCount) {
  // Up to kAskOnlyNewAbove (20) messages, no question is asked and the answer is false, so all of
  // them are filed. With 21 or more, the question opens.
  if (messageCount <= kAskOnlyNewAbove)
    return false;
  QMessageBox box(QMessageBox::Question, mv::ProgramTitle(),
                  Ui("Этот почтовый ящик проверяется впервые, в нем писем: %1.\n\n"
                     "Разобрать только новые письма, которые придут после этой проверки? Письма, уже "
                     "лежащие в ящике, будут отмечены как просмотренные и останутся на сервере.")
                      .arg(messageCount),
                  QMessageBox::Yes | QMessageBox::No, &w_);
  box.button(QMessageBox::Yes)->setText(Ui("Только новые письма"));
  box.button(QMessageBox::No)->setText(Ui("Разобрать все"));
  // No is the default, so pressing Enter files all messages. Only an explicit Yes returns true.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

bool TDeskView::StopRequested() const {
  return w_.QuitRequested();
}
