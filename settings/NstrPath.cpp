/*
 * Edits the ordered list of attachment routing rules (file mask, address mask, directory) in a
 * dialog. The rules are read once, on the first show, and are written back only by OK, numbered in
 * list order. Adding and changing both go through the shared rule dialog, whose Edit1, Edit3 and
 * Edit2 hold the mask, the address and the directory. Every other button works only on the list,
 * so Cancel discards all of its changes.
 */
#include "settings/NstrPath.h"

#include "config/RoutingRules.h"
#include "settings/ErrorDisplay.h"
#include "settings/PFrmPath.h"
#include "settings/QtText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using mv::FromQt;
using mv::ToQt;
using mv::Ui;

// The rule dialog is held by reference and must outlive this window; no rules are read here, only
// on the first show.
TNastrPath::TNastrPath(QWidget *parent, std::string baseDir, TFrmPath &ruleDialog)
    : QDialog(parent), baseDir_(std::move(baseDir)), ruleDialog_(ruleDialog) {
  setWindowTitle(Ui("  Настройка  сохранения вложений"));
  setSizeGripEnabled(true);

  ListView1 = new QTreeWidget;
  ListView1->setColumnCount(3);
  // Columns 0, 1 and 2 are the order that ChangeClick and Rules read back with text(column).
  ListView1->setHeaderLabels({Ui(" Маска файла"), Ui(" Электронный адрес"), Ui(" Директория")});
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without stretching, the widths that FormActivate sets stay as set.
  ListView1->header()->setStretchLastSection(false);

  btnAdd = new QPushButton(Ui("Добавить"));
  btnChange = new QPushButton(Ui("Изменить"));
  btnDelete = new QPushButton(Ui("Удалить"));
  btnUp = new QPushButton(Ui("Выше"));
  btnUp->setToolTip(Ui("Переместить правило выше: правила проверяются сверху вниз"));
  btnDown = new QPushButton(Ui("Ниже"));
  btnDown->setToolTip(Ui("Переместить правило ниже: правила проверяются сверху вниз"));
  btnOk = new QPushButton(QStringLiteral("OK"));
  btnCancel = new QPushButton(Ui("Отмена"));
  auto *buttons = new QHBoxLayout;
  for (QPushButton *b : {btnAdd, btnChange, btnDelete, btnUp, btnDown})
    buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(ListView1);
  layout->addLayout(buttons);
  resize(800, 360);

  connect(btnAdd, &QPushButton::clicked, this, [this] { mv::RunCommand([this] { AddClick(); }); });
  connect(btnChange, &QPushButton::clicked, this, [this] { mv::RunCommand([this] { ChangeClick(); }); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { mv::RunCommand([this] { DeleteClick(); }); });
  connect(btnUp, &QPushButton::clicked, this, [this] { mv::RunCommand([this] { MoveSelected(-1); }); });
  connect(btnDown, &QPushButton::clicked, this, [this] { mv::RunCommand([this] { MoveSelected(1); }); });
  connect(btnOk, &QPushButton::clicked, this, [this] { mv::RunCommand([this] { OkClick(); }); });
  // Cancel writes nothing, so any added, changed, deleted or moved rows are lost.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNastrPath::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The flag keeps a later show from reloading and so from dropping unsaved edits.
  if (!loaded_) {
    loaded_ = true;
    mv::RunCommand([this] { FormActivate(); });
  }
}

// A [Count] whose CNT is not a whole number stops the loading with the
// conversion error; the list then stays empty.
void TNastrPath::FormActivate() {
  loaded_ = true;
  // The widths of the design, or what a title needs in the font in use.
  const int widths[] = {130, 130, 500};
  for (int column = 0; column < 3; ++column)
    ListView1->setColumnWidth(column, qMax(widths[column], ListView1->header()->sectionSizeHint(column)));
  // Cleared first so that a second load does not add the rules twice.
  ListView1->clear();
  for (const RoutingRule &rule : mv::ReadRoutingRules(baseDir_))
    AddRow(ToQt(rule.FileMask), ToQt(rule.AddressMask), ToQt(rule.Directory));
}

void TNastrPath::AddRow(const QString &mask, const QString &address, const QString &directory) {
  auto *item = new QTreeWidgetItem(ListView1, {mask, address, directory});
  ListView1->addTopLevelItem(item);
}

// A new rule starts from empty fields: texts left from the last rule made
// a copy of it all too easy to save by mistake.
void TNastrPath::AddClick() {
  ruleDialog_.mode = TFrmPath::Mode::Add;
  // Edit1 is the mask, Edit3 the address and Edit2 the directory, in the column order 0, 1, 2.
  for (QLineEdit *edit : {ruleDialog_.Edit1, ruleDialog_.Edit3, ruleDialog_.Edit2})
    edit->clear();
  if (ruleDialog_.exec() == QDialog::Accepted)
    AddRow(ruleDialog_.Edit1->text(), ruleDialog_.Edit3->text(), ruleDialog_.Edit2->text());
}

void TNastrPath::ChangeClick() {
  QTreeWidgetItem *row = ListView1->currentItem();
  // The current item can remain set after its selection is cleared, so both are required.
  if (!row || !row->isSelected())
    return;
  ruleDialog_.mode = TFrmPath::Mode::Change;
  ruleDialog_.Edit1->setText(row->text(0));
  ruleDialog_.Edit3->setText(row->text(1));
  ruleDialog_.Edit2->setText(row->text(2));
  // Leaving the rule dialog any other way keeps the row as it was.
  if (ruleDialog_.exec() != QDialog::Accepted)
    return;
  row->setText(0, ruleDialog_.Edit1->text());
  row->setText(1, ruleDialog_.Edit3->text());
  row->setText(2, ruleDialog_.Edit2->text());
}

void TNastrPath::DeleteClick() {
  QTreeWidgetItem *row = ListView1->currentItem();
  // Destroying the item takes it out of the tree; the file changes only at OK.
  if (row && row->isSelected())
    delete row;
}

// The first rule that matches files an attachment, so the order is the
// user's to set.
void TNastrPath::MoveSelected(int step) {
  QTreeWidgetItem *row = ListView1->currentItem();
  if (!row || !row->isSelected())
    return;
  const int from = ListView1->indexOfTopLevelItem(row);
  const int to = from + step;
  // With the top row and step -1, to is -1 and nothing moves; the bottom row with step 1 stops in
  // the same way.
  if (to < 0 || to >= ListView1->topLevelItemCount())
    return;
  ListView1->takeTopLevelItem(from);
  // Moving row 2 down: after the take, the former row 3 is at 2, and inserting at 3 puts the moved
  // row just after it.
  ListView1->insertTopLevelItem(to, row);
  // Keeps the moved row current and selected, so that repeated clicks go on moving it.
  ListView1->setCurrentItem(row);
}

std::vector<RoutingRule> TNastrPath::Rules() const {
  std::vector<RoutingRule> rules;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    const QTreeWidgetItem *row = ListView1->topLevelItem(i);
    RoutingRule rule;
    rule.FileMask = FromQt(row->text(0));
    rule.AddressMask = FromQt(row->text(1));
    rule.Directory = FromQt(row->text(2));
    // Numbers follow the list position from 1, so the saved order is the order of checking.
    rule.Number = i + 1;
    rules.push_back(std::move(rule));
  }
  return rules;
}

// A failed write raises before accept(): the window stays open with its list.
void TNastrPath::OkClick() {
  mv::WriteRoutingRules(baseDir_, Rules());
  accept();
}
