/*
 * A date field made of a line edit and a button that pops up a calendar. Parse tries the locale's
 * short format, then dd.MM.yyyy, d.M.yyyy and d.M.yy, taking the first that gives a valid date;
 * Date raises on text none of them reads, while CalendarStart falls back to today.
 */
#include "records/PDateField.h"

#include "mime/IdException.h"
#include "platform/CodePage.h"
#include "settings/ErrorDisplay.h"
#include "settings/QtText.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace {
const QString kShownFormat = QStringLiteral("dd.MM.yyyy");

QDate Parse(const QString &typed) {
  const QString text = typed.trimmed();
  const QLocale locale;
  for (const QString &format : {locale.dateFormat(QLocale::ShortFormat), kShownFormat,
                                QStringLiteral("d.M.yyyy"), QStringLiteral("d.M.yy")}) {
    // For "14.3.24" the d.M.yy format reads 1924 and the hundred years added make 2024; a locale
    // format with exactly two y is moved the same way.
    QDate date = QDate::fromString(text, format);
    // Two-digit years are this century's.
    if (date.isValid() && format.count(QLatin1Char('y')) == 2 && date.year() < 2000)
      date = date.addYears(100);
    if (date.isValid())
      return date;
  }
  return {};
}
} // namespace

TDateField::TDateField(QWidget *parent) : QWidget(parent) {
  Text = new QLineEdit;
  Text->setPlaceholderText(QDate::currentDate().toString(kShownFormat));
  // Ten characters is the length of dd.MM.yyyy.
  Text->setMaxLength(10);
  Text->setFixedWidth(Text->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
  Button = new QToolButton;
  Button->setText(QStringLiteral("..."));
  Button->setToolTip(mv::Ui("Выбрать дату в календаре"));
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  layout->addWidget(Text);
  layout->addWidget(Button);
  connect(Button, &QToolButton::clicked, this, [this] { mv::RunCommand([this] { OpenCalendar(); }); });
}

QDate TDateField::Date() const {
  // Blank text is no date rather than an error.
  if (Text->text().trimmed().isEmpty())
    return {};
  const QDate date = Parse(Text->text());
  if (!date.isValid())
    throw EIdException(
        mv::FromQt(mv::Ui("Дата \xC2\xAB%1\xC2\xBB не распознана. Введите её в виде %2.")
                       .arg(Text->text().trimmed(), QDate::currentDate().toString(kShownFormat))));
  return date;
}

void TDateField::SetDate(const QDate &date) {
  Text->setText(date.isValid() ? date.toString(kShownFormat) : QString());
}

QDate TDateField::CalendarStart() const {
  const QDate typed = Parse(Text->text());
  return typed.isValid() ? typed : QDate::currentDate();
}

void TDateField::OpenCalendar() {
  auto *calendar = new QCalendarWidget(this);
  calendar->setWindowFlags(Qt::Popup);
  // The popup deletes itself when closed, whether by a click on a date or by a click outside it.
  calendar->setAttribute(Qt::WA_DeleteOnClose);
  calendar->setSelectedDate(CalendarStart());
  calendar->setObjectName(QStringLiteral("calendar"));
  connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](const QDate &date) {
    SetDate(date);
    calendar->close();
  });
  // Placed right under the field, in screen coordinates as a popup window needs.
  calendar->move(mapToGlobal(QPoint(0, height())));
  calendar->show();
}
