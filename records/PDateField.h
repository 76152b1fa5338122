#pragma once
// A date field of the protocol window: the date is typed (in the locale's
// short format, or as 14.03.2024, 14.3.24) or picked from a calendar that
// opens at the typed date, else at today. Empty means no date.
#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;

class TDateField : public QWidget {
  Q_OBJECT
public:
  explicit TDateField(QWidget *parent = nullptr);

  QLineEdit *Text;
  QToolButton *Button; // opens the calendar

  // Null when the field is empty; raises with a clerk's text when what is
  // typed is no date.
  QDate Date() const;
  void SetDate(const QDate &date); // a null date empties the field
  // The date the calendar opens at.
  QDate CalendarStart() const;
  void OpenCalendar();
};
