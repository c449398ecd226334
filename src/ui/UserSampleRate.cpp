/*
 * Lets the user type a sampling rate and hands it back only when OK is pressed. Showing the dialog
 * copies the stored rate into the entry, and accept copies the entry back, so cancelling leaves
 * the stored rate as it was. The entry turns text into a rate in one way, through
 * UserSampleRateFromText, whether it is correcting the text or reading its value.
 */
#include "ui/UserSampleRate.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "controller/SampleRateEntry.h"

TRateSpinEdit::TRateSpinEdit(QWidget* parent) : QSpinBox(parent) {
  setRange(MinUserSampleRate, MaxUserSampleRate);
  setValue(MinUserSampleRate);
  setSuffix({});
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

// Anything may be typed; only a rate inside the range is final. Leaving the
// entry runs fixup on any other text, which gives the rate it stands for.
QValidator::State TRateSpinEdit::validate(QString& input, int&) const {
  // Text such as "12x" fails toInt and is Intermediate, not Invalid, since Invalid would block the
  // keystroke.
  bool number = false;
  const int value = input.toInt(&number);
  return number && value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                             : QValidator::Intermediate;
}

void TRateSpinEdit::fixup(QString& input) const {
  input = QString::number(UserSampleRateFromText(input.toStdString()));
}

int TRateSpinEdit::valueFromText(const QString& text) const {
  return UserSampleRateFromText(text.toStdString());
}

TFormUserSampleRate::TFormUserSampleRate(QWidget* parent)
    : QDialog(parent),
      FSpinEdit(new TRateSpinEdit(this)),
      FOkButton(new QPushButton("&OK", this)),
      FCancelButton(new QPushButton("&Cancel", this)) {
  setWindowTitle("User sample rate");
  setFixedSize(215, 180);
  FSpinEdit->setToolTip("Enter the new sampling rate and press OK");

  // Otherwise OK would become the default button on getting the focus, and Enter would accept.
  FOkButton->setAutoDefault(false);
  FCancelButton->setDefault(true);
  connect(FOkButton, &QPushButton::clicked, this, &TFormUserSampleRate::accept);
  connect(FCancelButton, &QPushButton::clicked, this, &TFormUserSampleRate::reject);

  auto* label = new QLabel("New sampling rate (Hz):", this);
  label->setWordWrap(true);
  label->setBuddy(FSpinEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FOkButton);
  buttons->addWidget(FCancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(FSpinEdit);
  layout->addStretch();
  layout->addLayout(buttons);
}

void TFormUserSampleRate::showEvent(QShowEvent* event) {
  // Replaces whatever was typed before an earlier Cancel; setValue also clamps the stored rate to
  // the entry's range.
  FSpinEdit->setValue(FRate);
  FSpinEdit->selectAll();
  FSpinEdit->setFocus();
  // The 215 by 180 dialog has its centre at (107, 89), so a screen centre of (959, 519) puts its
  // corner at (852, 430).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

void TFormUserSampleRate::accept() {
  // OK pressed by its access key leaves the typed text uninterpreted.
  FSpinEdit->interpretText();
  FRate = FSpinEdit->value();
  QDialog::accept();
}
