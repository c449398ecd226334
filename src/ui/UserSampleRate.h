#pragma once

// The dialog in which the user types a sampling rate the menu does not
// offer. Cancel is the default button, so Enter cancels.

#include <QDialog>
#include <QSpinBox>
#include <cstdint>

class QPushButton;

// A spin edit that lets any text be typed and brings it into its range when
// it is left: a number is clamped, anything else counts as the lowest rate.
class TRateSpinEdit : public QSpinBox {
  Q_OBJECT
public:
  explicit TRateSpinEdit(QWidget* parent = nullptr);

protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  int valueFromText(const QString& text) const override;
};

class TFormUserSampleRate : public QDialog {
  Q_OBJECT
public:
  explicit TFormUserSampleRate(QWidget* parent = nullptr);

  // Hz; set before showing, read after OK.
  int32_t Rate() const { return FRate; }
  void SetRate(int32_t rate) { FRate = rate; }

  TRateSpinEdit* SpinEdit() const { return FSpinEdit; }
  QPushButton* OkButton() const { return FOkButton; }
  QPushButton* CancelButton() const { return FCancelButton; }

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  int32_t FRate = 10900;
  TRateSpinEdit* FSpinEdit;
  QPushButton* FOkButton;
  QPushButton* FCancelButton;
};
