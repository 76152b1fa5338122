/*
 * Builds the protocol window over the shared ProtocolTable and routes every user action through
 * mv::RunCommand. TProtocolModel feeds the grid from the table and reports the table's current
 * row, which FollowCurrentRow turns into a grid selection. A row picked in the grid moves the
 * table in turn, and the following_ flag stops the two from echoing each other. Filtering,
 * ordering and the printed text go to ProtocolQuery, the CSV export to ProtocolAudit, and opening
 * the document to the desktop opener. FormActivate opens the table, so nothing is listed until the
 * dialog is first shown.
 */
#include "records/PProtcl.h"

#include "platform/IdStream.h"
#include "records/ProtocolAudit.h"

#include "platform/FileSystem.h"
#include "records/PDateField.h"
#include "records/PNavigator.h"
#include "records/POpenFile.h"
#include "records/PProtocolDocument.h"
#include "records/PProtocolModel.h"
#include "records/ProtocolQuery.h"
#include "settings/ErrorDisplay.h"
#include "settings/QtText.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using mv::Ui;

namespace {
// Day numbers count from 30 December 1899.
const QDate kDayZero(1899, 12, 30);
// These are widths for the visible columns, and -1 keeps the view's default. The seven entries
// cover columns 0 to 6 only, which holds because the loop below checks for an audit column (7 and
// up) before it reads this array.
const int kColumnWidths[] = {-1, -1, 100, 160, 85, 190, 500};

// "Protocol.odt", else the first free "C<n>_Protocol.odt": a document still
// open in the word processor is never overwritten.
std::string FreeDocumentPath(const std::string &dir) {
  const std::string name = "Protocol.odt";
  // dir is joined without a separator, so it must already end with one.
  std::string path = dir + name;
  // Example: with Protocol.odt and C1_Protocol.odt present, n reaches 2 and C2_Protocol.odt is
  // returned.
  for (int n = 1; mv::FileExists(path); ++n)
    path = dir + "C" + std::to_string(n) + "_" + name;
  return path;
}
} // namespace

// Days count from kDayZero, so 31 December 1899 reads 1 and 1 January 1900 reads 2.
int TfProtcl::PickerDay(const TDateField &picker) {
  const QDate date = picker.Date();
  return date.isNull() ? kNoDate : static_cast<int>(kDayZero.daysTo(date));
}

// Any day of 0 or less, kNoDate included, empties the picker instead of showing a date at or
// before the day zero.
void TfProtcl::SetPickerDay(TDateField &picker, int day) {
  picker.SetDate(day <= 0 ? QDate() : kDayZero.addDays(day));
}

TfProtcl::TfProtcl(QWidget *parent, ProtocolTable &table, std::string documentDir)
    : QDialog(parent), table_(table), documentDir_(std::move(documentDir)) {
  setWindowTitle(Ui(" Протокол"));
  setSizeGripEnabled(true);
  resize(1000, 600);

  auto *filter = new QGroupBox(Ui(" Фильтр "));
  Edit1 = new QLineEdit;
  dxDateEdit1 = new TDateField;
  dxDateEdit2 = new TDateField;
  btnRefresh = new QPushButton(Ui("Обновить"));
  auto *filterLayout = new QHBoxLayout(filter);
  filterLayout->addWidget(new QLabel(Ui("Название файла:  ")));
  filterLayout->addWidget(Edit1, 1);
  filterLayout->addWidget(new QLabel(Ui("Начальная дата:")));
  filterLayout->addWidget(dxDateEdit1);
  filterLayout->addWidget(new QLabel(Ui("Конечная дата:")));
  filterLayout->addWidget(dxDateEdit2);
  filterLayout->addWidget(btnRefresh);

  auto *sort = new QGroupBox(Ui(" Сортировка "));
  RadioButton1 = new QRadioButton(Ui(" Дата и время"));
  RadioButton2 = new QRadioButton(Ui(" От кого"));
  auto *sortLayout = new QVBoxLayout(sort);
  sortLayout->addWidget(RadioButton1);
  sortLayout->addWidget(RadioButton2);

  auto *top = new QHBoxLayout;
  top->addWidget(filter, 1);
  top->addWidget(sort);

  DataSource1 = new TProtocolModel(table_, this);
  DBGrid1 = new QTableView;
  DBGrid1->setModel(DataSource1);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  // Typing in a cell starts an edit as well as a double-click or the edit key; the model's setData
  // then writes the row.
  DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  // Rows are sized to the font plus six pixels rather than the style's default.
  DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
  for (int column = 0; column < DataSource1->columnCount(); ++column) {
    if (TProtocolModel::IsAuditColumn(column))
      DBGrid1->setColumnHidden(column, true);
    else if (kColumnWidths[column] > 0)
      DBGrid1->setColumnWidth(column, kColumnWidths[column]);
  }
  DBGrid1->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  // A fresh menu is built on each right-click, so its check marks match the columns hidden at that
  // moment.
  connect(DBGrid1->horizontalHeader(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { ColumnMenu()->popup(DBGrid1->horizontalHeader()->mapToGlobal(at)); });

  DBNavigator1 = new TDBNavigator(table_);
  btnPrint = new QPushButton(Ui("Печать"));
  btnExport = new QPushButton(Ui("Экспорт в CSV"));
  btnClose = new QPushButton(Ui("Закрыть"));
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(DBNavigator1);
  bottom->addStretch();
  bottom->addWidget(btnPrint);
  bottom->addWidget(btnExport);
  bottom->addWidget(btnClose);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(DBGrid1, 1);
  layout->addLayout(bottom);

  connect(btnRefresh, &QPushButton::clicked, this, [this] { mv::RunCommand([this] { RefreshClick(); }); });
  connect(RadioButton1, &QRadioButton::clicked, this,
          [this] { mv::RunCommand([this] { SortClick(false); }); });
  connect(RadioButton2, &QRadioButton::clicked, this,
          [this] { mv::RunCommand([this] { SortClick(true); }); });
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { mv::RunCommand([this, column] { TitleClick(column); }); });
  connect(btnPrint, &QPushButton::clicked, this, [this] { mv::RunCommand([this] { PrintClick(); }); });
  connect(btnExport, &QPushButton::clicked, this, [this] {
    // The file dialog runs outside RunCommand, and only the write is guarded. Cancelling gives an
    // empty path and writes nothing.
    const QString path = QFileDialog::getSaveFileName(this, Ui("Экспорт протокола"),
                                                      QDir::home().filePath(QStringLiteral("protocol.csv")),
                                                      Ui("Таблицы CSV (*.csv)"));
    if (!path.isEmpty())
      mv::RunCommand([this, path] { ExportTo(mv::FromDiskPath(path.toStdString())); });
  });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
  connect(DataSource1, &TProtocolModel::CurrentRowChanged, this, &TfProtcl::FollowCurrentRow);
  connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current) {
            // The grid moves the table only while browsing, so clicking another row never leaves
            // an edit or insert in progress. following_ is set while FollowCurrentRow selects the
            // row the table reports, which keeps that selection from being sent back as a move.
            if (following_ || !current.isValid() || table_.GetState() != ProtocolTable::State::Browse ||
                current.row() == table_.RecNo())
              return;
            mv::RunCommand([&] { table_.MoveTo(current.row()); });
          });
  connect(DBNavigator1, &TDBNavigator::EditStarted, this, [this] {
    // A row being inserted stands last in the model, so the editor opens there; otherwise it opens
    // on the table's current row. The grid's current column is kept, and column 0 is used when
    // there is none (column -1).
    const QModelIndex cell = DataSource1->index(
        table_.GetState() == ProtocolTable::State::Insert ? DataSource1->rowCount() - 1 : table_.RecNo(),
        qMax(0, DBGrid1->currentIndex().column()));
    if (cell.isValid()) {
      DBGrid1->setCurrentIndex(cell);
      DBGrid1->edit(cell);
    }
  });
}

void TfProtcl::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // FormActivate runs on the first showing only, so showing the dialog again keeps the order and
  // position the user left.
  if (!activated_) {
    activated_ = true;
    mv::RunCommand([this] { FormActivate(); });
  }
}

// The filter left on the shared table by an earlier opening stays in force.
void TfProtcl::FormActivate() {
  RadioButton1->setChecked(true);
  // The order is chosen before Open, so the rows come in date and time order from the start and
  // the checked button matches it.
  mv::SelectProtocolOrder(table_, mv::ProtocolOrder::DateTime);
  table_.Open();
  FollowCurrentRow(table_.RecNo());
}

void TfProtcl::RefreshClick() {
  // An empty picker reads kNoDate, which is at or below 0, so ApplyProtocolFilter drops the day
  // limit. The days restrict the rows only when both pickers hold a date.
  mv::ApplyProtocolFilter(table_, mv::FromQt(Edit1->text()), PickerDay(*dxDateEdit1),
                          PickerDay(*dxDateEdit2));
}

void TfProtcl::SortClick(bool bySender) {
  (bySender ? RadioButton2 : RadioButton1)->setChecked(true);
  mv::SelectProtocolOrder(table_, bySender ? mv::ProtocolOrder::Sender : mv::ProtocolOrder::DateTime);
}

void TfProtcl::TitleClick(int column) {
  // Only the sender, date and time headers change the order; a click on any other header does
  // nothing.
  const std::string field = TProtocolModel::FieldOf(column);
  if (field == "FFrom")
    SortClick(true);
  else if (field == "FDate" || field == "FTime")
    SortClick(false);
}

void TfProtcl::ExportTo(const std::string &path1251) {
  if (table_.GetState() != ProtocolTable::State::Browse)
    table_.Post(); // as printing does: a row being changed is stored first
  TIdFileStream file(path1251, TIdFileMode::fmCreate);
  // ProtocolCsv builds the whole text in memory, and it is written in one call.
  file.WriteString(mv::ProtocolCsv(table_));
}

QMenu *TfProtcl::ColumnMenu() {
  // The menu belongs to the dialog and deletes itself once closed. It also lists the hidden audit
  // columns, which is how they are shown.
  auto *menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (int column = 0; column < DataSource1->columnCount(); ++column) {
    QAction *action = menu->addAction(DataSource1->headerData(column, Qt::Horizontal).toString());
    action->setCheckable(true);
    action->setChecked(!DBGrid1->isColumnHidden(column));
    connect(action, &QAction::toggled, this,
            [this, column](bool shown) { DBGrid1->setColumnHidden(column, !shown); });
  }
  return menu;
}

std::string TfProtcl::PrintClick() {
  // The document is written before the desktop is asked to open it. If no application takes it,
  // the file stays on disk and its path goes into the error message; the path is returned either
  // way.
  std::string path = FreeDocumentPath(documentDir_);
  mv::WriteProtocolDocument(mv::ProtocolReportLines(table_), path);
  if (!mv::OpenWithDesktop(path))
    mv::ShowErrorMessage(mv::FromQt(
        Ui("Не найдено приложение, открывающее документ. Протокол сохранён в файле %1").arg(mv::ToQt(path))));
  return path;
}

void TfProtcl::FollowCurrentRow(int row) {
  // following_ is set only across this selection change, so the selection model's handler ignores
  // the row chosen here instead of moving the table back.
  following_ = true;
  // A row of -1 (none), or one beyond the grid after a filter leaves fewer rows, clears the
  // selection.
  if (row >= 0 && row < DataSource1->rowCount())
    DBGrid1->selectRow(row);
  else
    DBGrid1->clearSelection();
  following_ = false;
}
