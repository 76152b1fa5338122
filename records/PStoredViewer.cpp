/*
 * Lists the stored message files of one kind from a directory and shows the selected message's
 * text and attachments in the lower panes. It can delete a kept copy after confirmation and hand
 * an attachment to the desktop application. Each message row carries its file's path under
 * kPathRole, which ShowSelected, DeleteClick and OpenAttachment read back. The Look passed in sets
 * the caption, column titles, widths, attachment header and hint, and whether a single click shows
 * a row. FormActivate fills the list on the first showing, and ClearPanes empties the lower panes
 * whenever the row changes or goes away.
 */
#include "records/PStoredViewer.h"

#include "records/POpenFile.h"
#include "settings/ErrorDisplay.h"
#include "settings/QtText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using mv::Ui;

namespace {
// The custom roles start at Qt::UserRole. The path sits on column 0 of message rows, the content
// type on attachment rows.
constexpr int kPathRole = Qt::UserRole;
constexpr int kContentTypeRole = Qt::UserRole + 1;

// Builds a flat list with no tree branches, one whole row selected at a time and no in-place
// editing.
QTreeWidget *ReportList(int columns) {
  auto *list = new QTreeWidget;
  list->setColumnCount(columns);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setUniformRowHeights(true);
  return list;
}
} // namespace

TStoredViewer::TStoredViewer(QWidget *parent, const Look &look, std::string dir, std::string attachDir,
                             std::string tempAttDir)
    : QDialog(parent), look_(look), dir_(std::move(dir)), attachDir_(std::move(attachDir)),
      tempAttDir_(std::move(tempAttDir)) {
  setWindowTitle(Ui(look.Caption));
  resize(820, 560);

  lvMessages = ReportList(3);
  lvMessages->setHeaderLabels({Ui(look.Columns[0]), Ui(look.Columns[1]), Ui(look.Columns[2])});
  for (int i = 0; i < 3; ++i)
    lvMessages->setColumnWidth(i, look.Widths[i]);

  Memo1 = new QPlainTextEdit;
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  lvAttachments = ReportList(1);
  lvAttachments->setHeaderLabels({Ui(look.AttachmentHeader)});
  lvAttachments->setColumnWidth(0, look.AttachmentWidth);
  if (look.AttachmentHint)
    lvAttachments->setToolTip(Ui(look.AttachmentHint));

  auto *lower = new QSplitter(Qt::Horizontal);
  lower->addWidget(Memo1);
  lower->addWidget(lvAttachments);
  lower->setStretchFactor(0, 1);
  auto *panes = new QSplitter(Qt::Vertical);
  panes->addWidget(lvMessages);
  panes->addWidget(lower);
  panes->setStretchFactor(1, 1);

  btnDelete = new QPushButton(Ui("Удалить"));
  btnClose = new QPushButton(Ui("Закрыть"));
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnDelete);
  buttons->addStretch();
  buttons->addWidget(btnClose);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(panes, 1);
  layout->addLayout(buttons);

  // One row may trigger this twice (a selection change, then a click or double-click), and
  // ShowSelected reads the file again each time.
  const auto show = [this] { mv::RunCommand([this] { ShowSelected(); }); };
  connect(lvMessages, &QTreeWidget::itemSelectionChanged, this, show);
  connect(lvMessages, &QTreeWidget::itemDoubleClicked, this, show);
  if (look.ShowOnClick)
    connect(lvMessages, &QTreeWidget::itemClicked, this, show);
  connect(lvAttachments, &QTreeWidget::itemDoubleClicked, this,
          [this] { mv::RunCommand([this] { OpenAttachment(); }); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { mv::RunCommand([this] { DeleteClick(); }); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TStoredViewer::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!activated_) {
    activated_ = true;
    mv::RunCommand([this] { FormActivate(); });
  }
}

// The last row ends up selected and shown. Files that cannot be read are left
// out; where the viewer reports them, their errors come in one box after the
// listing, so the rows that could be read stay usable.
void TStoredViewer::FormActivate() {
  lvMessages->clear();
  ClearPanes();
  const mv::StoredListing listing = mv::ListStoredMessages(dir_, look_.Kind);
  // Deleted messages get a trash icon; the other kinds get an arrow.
  const QIcon icon = style()->standardIcon(look_.Kind == mv::StoredKind::Deleted ? QStyle::SP_TrashIcon
                                                                                 : QStyle::SP_ArrowForward);
  QTreeWidgetItem *last = nullptr;
  for (const mv::StoredRow &row : listing.Rows) {
    last = new QTreeWidgetItem(lvMessages, {mv::ToQt(row.Subject), mv::ToQt(row.Second), mv::ToQt(row.Date)});
    last->setIcon(0, icon);
    last->setData(0, kPathRole, mv::ToQt(row.Path));
  }
  // An empty listing leaves no current row, so the panes stay empty.
  if (last)
    lvMessages->setCurrentItem(last);
  lvMessages->setFocus();
  // The errors are joined one per line, so "a" and "b" give "a\nb". They are shown only when the
  // Look asks for it.
  if (look_.ReportUnreadable && !listing.Errors.empty()) {
    std::string text;
    for (const std::string &error : listing.Errors)
      text += (text.empty() ? "" : "\n") + error;
    mv::ShowErrorMessage(text);
  }
}

std::string TStoredViewer::PathOf(int row) const {
  const QTreeWidgetItem *item = lvMessages->topLevelItem(row);
  // A row outside the list has no item and gives an empty path.
  return item ? mv::FromQt(item->data(0, kPathRole).toString()) : std::string();
}

void TStoredViewer::ClearPanes() {
  Memo1->clear();
  lvAttachments->clear();
}

void TStoredViewer::ShowSelected() {
  QTreeWidgetItem *item = lvMessages->currentItem();
  // A current item that is not selected, as after DeleteClick clears the selection, shows nothing
  // and leaves the panes clear.
  if (!item || !item->isSelected())
    return;
  ClearPanes();
  // The panes were cleared first, so if reading the file raises they stay empty instead of showing
  // the previous message.
  const mv::StoredContent content = mv::ReadStoredMessage(mv::FromQt(item->data(0, kPathRole).toString()));
  Memo1->setPlainText(QString::fromStdString(content.Text));
  const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const mv::StoredAttachment &a : content.Attachments) {
    auto *entry = new QTreeWidgetItem(lvAttachments, {mv::ToQt(a.Name)});
    entry->setIcon(0, icon);
    entry->setData(0, kContentTypeRole, mv::ToQt(a.ContentType));
  }
}

// The kept copy may be the only one left of a message removed from the
// server, so the user confirms first. A file that cannot be removed stays on
// disk and is listed again at the next opening.
void TStoredViewer::DeleteClick() {
  if (QTreeWidgetItem *item = lvMessages->currentItem(); item && item->isSelected()) {
    QMessageBox box(QMessageBox::Question, Ui("Подтверждение"),
                    Ui("Удалить сохраненную копию сообщения \"%1\"?").arg(item->text(0)),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(Ui("Удалить"));
    box.button(QMessageBox::No)->setText(Ui("Отмена"));
    // No is the default button, so pressing Enter alone does not delete.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
      return;
    // The row is removed only after the file is, so if DeleteStoredMessage raises, the row stays
    // listed.
    mv::DeleteStoredMessage(mv::FromQt(item->data(0, kPathRole).toString()));
    delete item;
  }
  // This runs whether or not anything was deleted, leaving no row selected and the panes empty.
  lvMessages->clearSelection();
  ClearPanes();
  lvMessages->setFocus();
}

std::string TStoredViewer::OpenAttachment() {
  QTreeWidgetItem *entry = lvAttachments->currentItem();
  QTreeWidgetItem *row = lvMessages->currentItem();
  // The temporary attachment directory is emptied on every double-click, before the checks, so
  // even a click with nothing selected clears earlier files.
  mv::EmptyDirectoryFiles(tempAttDir_);
  if (!entry || !entry->isSelected() || !row)
    return {};
  // The attachment is written under attachDir_ from the message file by its shown name. Its path
  // is returned, or an empty string when no attachment or no message is current.
  std::string path = mv::WriteOutStoredAttachment(mv::FromQt(row->data(0, kPathRole).toString()),
                                                  mv::FromQt(entry->text(0)), attachDir_);
  if (!mv::OpenWithDesktop(path))
    mv::ShowErrorMessage(mv::NoOpenerText(mv::FromQt(entry->text(0))));
  return path;
}
