#pragma once
// The splash window: a borderless picture with the program's name, centred on
// the screen. It closes 15 seconds after it was made, or at once on a key or
// mouse button press, and is destroyed when closed. "О программе" shows it
// with a line of details: the version and the directory of the program's files.
#include <QDialog>

class QLabel;
class QTimer;

class Tfsplash : public QDialog {
  Q_OBJECT
public:
  explicit Tfsplash(QWidget *parent = nullptr, const QString &details = QString());

  QLabel *Image1;
  QLabel *Label1;
  QLabel *Label2;
  QLabel *Label3 = nullptr; // the details, when given
  QTimer *Timer2;

  static constexpr int kLifetimeMs = 15000;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void showEvent(QShowEvent *event) override;
};
