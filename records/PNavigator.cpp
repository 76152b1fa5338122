/*
 * A row of ten tool buttons that drive a ProtocolTable: moving between records, inserting,
 * deleting, editing, posting, cancelling and refreshing. Each click runs the matching table call
 * through RunCommand and then recomputes which buttons are enabled; a subscription to the table's
 * changes recomputes them as well, and the destructor removes it.
 */
#include "records/PNavigator.h"

#include "settings/ErrorDisplay.h"
#include "settings/QtText.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QStyle>
#include <QToolButton>

namespace {
struct ButtonLook {
  const char *text;
  const char *hint;
};
// Indexed by the Button enum: the constructor casts the index to Button, and UpdateButtons enables
// in the same order.
const ButtonLook kLooks[TDBNavigator::kButtonCount] = {
    {"|◀", "Первая запись"},    {"◀", "Предыдущая запись"},   {"▶", "Следующая запись"},
    {"▶|", "Последняя запись"}, {"+", "Добавить запись"},     {"−", "Удалить запись"},
    {"▲", "Изменить запись"},   {"✔", "Сохранить изменения"}, {"✖", "Отменить изменения"},
    {"↻", "Обновить данные"}};
} // namespace

TDBNavigator::TDBNavigator(ProtocolTable &table, QWidget *parent) : QWidget(parent), table_(table) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (int i = 0; i < kButtonCount; ++i) {
    auto *button = new QToolButton;
    button->setText(mv::Ui(kLooks[i].text));
    button->setToolTip(QString::fromUtf8(kLooks[i].hint));
    button->setFixedSize(28, 25);
    layout->addWidget(button);
    buttons_[i] = button;
    // i is captured by value, so each button keeps its own index.
    connect(button, &QToolButton::clicked, this, [this, i] { Click(static_cast<Button>(i)); });
  }
  subscription_ = table_.Subscribe([this](ProtocolTable::Change) { UpdateButtons(); });
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() {
  table_.Unsubscribe(subscription_);
}

void TDBNavigator::Click(Button button) {
  mv::RunCommand([&] {
    switch (button) {
    case nbFirst:
      table_.First();
      break;
    case nbPrior:
      table_.Prior();
      break;
    case nbNext:
      table_.Next();
      break;
    case nbLast:
      table_.Last();
      break;
    case nbInsert:
      table_.Insert();
      // Emitted only when Insert or Edit returned without raising.
      emit EditStarted();
      break;
    case nbDelete:
      // Deletes only when the user confirms with Ok.
      if (QMessageBox::question(this, mv::ProgramTitle(), mv::Ui("Удалить запись?"),
                                QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        table_.Delete();
      break;
    case nbEdit:
      table_.Edit();
      emit EditStarted();
      break;
    case nbPost:
      table_.Post();
      break;
    case nbCancel:
      table_.Cancel();
      break;
    case nbRefresh:
      table_.Refresh();
      break;
    }
  });
  UpdateButtons();
}

void TDBNavigator::UpdateButtons() {
  const bool active = table_.Active();
  const bool browsing = active && table_.GetState() == ProtocolTable::State::Browse;
  const bool rows = active && table_.RecordCount() > 0;
  // RecNo counts from zero: with 3 rows, RecNo 2 is the last; with no rows both flags are true and
  // every move is disabled.
  const bool atFirst = !rows || table_.RecNo() <= 0;
  const bool atLast = !rows || table_.RecNo() >= table_.RecordCount() - 1;
  // Insert needs only an open table, Delete any rows, Edit rows while browsing, Post and Cancel a
  // state other than browsing, Refresh browsing.
  const bool enabled[kButtonCount] = {browsing && !atFirst,
                                      browsing && !atFirst,
                                      browsing && !atLast,
                                      browsing && !atLast,
                                      active,
                                      rows,
                                      browsing && rows,
                                      active && !browsing,
                                      active && !browsing,
                                      browsing};
  for (int i = 0; i < kButtonCount; ++i)
    buttons_[i]->setEnabled(enabled[i]);
}
