#include "app/PSplash.h"

#include "app/Resources.h"
#include "settings/QtText.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

using mv::Ui;

namespace {
constexpr int kWidth = 451;
constexpr int kHeight = 303;

// The picture is a JPEG in the program's resources, decoded by Qt's image
// reader (its JPEG plug-in is built on libjpeg).
QPixmap SplashPicture() {
  QImageReader reader(QStringLiteral(":/splash.jpg"));
  reader.setScaledSize(QSize(kWidth, kHeight));
  return QPixmap::fromImage(reader.read());
}
} // namespace

Tfsplash::Tfsplash(QWidget *parent, const QString &details)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
  mv::EnsureAppResources();
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);

  Image1 = new QLabel(this);
  Image1->setGeometry(0, 0, kWidth, kHeight);
  Image1->setPixmap(SplashPicture());

  Label1 = new QLabel(Ui("Программа  \" Зорвен  ВОРНЕКС-Тарвида\""), this);
  QFont title = Label1->font();
  title.setPointSize(12);
  title.setBold(true);
  Label1->setFont(title);
  Label1->setStyleSheet(QStringLiteral("color: white; background: transparent"));
  Label1->setGeometry(0, 200, kWidth, 32);
  Label1->setAlignment(Qt::AlignCenter);

  Label2 = new QLabel(Ui("Приём почты и раскладка вложений по каталогам"), this);
  Label2->setStyleSheet(QStringLiteral("color: #dde6f0; background: transparent"));
  Label2->setGeometry(0, 236, kWidth, 24);
  Label2->setAlignment(Qt::AlignCenter);

  if (!details.isEmpty()) {
    Label3 = new QLabel(this);
    QFont small = Label3->font();
    small.setPointSize(8);
    Label3->setFont(small);
    Label3->setStyleSheet(QStringLiteral("color: #b8c6d8; background: transparent"));
    Label3->setGeometry(8, 262, kWidth - 16, 36);
    Label3->setAlignment(Qt::AlignCenter);
    // A deep home directory may not fit: the middle of a line gives way.
    QStringList lines = details.split(QLatin1Char('\n'));
    for (QString &line : lines)
      line = QFontMetrics(small).elidedText(line, Qt::ElideMiddle, Label3->width());
    Label3->setText(lines.join(QLatin1Char('\n')));
    Label3->setToolTip(details);
  }

  Timer2 = new QTimer(this);
  Timer2->setSingleShot(true);
  Timer2->setInterval(kLifetimeMs);
  connect(Timer2, &QTimer::timeout, this, &QDialog::close);
  Timer2->start();
}

void Tfsplash::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void Tfsplash::keyPressEvent(QKeyEvent *) {
  close();
}
void Tfsplash::mousePressEvent(QMouseEvent *) {
  close();
}
