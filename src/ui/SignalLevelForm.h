#pragma once

// The signal-level window: how often each level occurred in the decoded
// picture, so that the recording gain can use the range without clipping.

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <string>

#include "controller/SignalLevelPlot.h"
#include "formats/DecodeTypes.h"

class QFrame;
class QLabel;
class QPushButton;
class TFormSignalLevel;

// The histogram's canvas.
class TSignalLevelPaintBox : public QWidget {
  Q_OBJECT
public:
  explicit TSignalLevelPaintBox(TFormSignalLevel& form, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TFormSignalLevel& FForm;
};

class TFormSignalLevel : public QDialog {
  Q_OBJECT
public:
  static constexpr int HelpContext = 195;

  explicit TFormSignalLevel(QWidget* parent = nullptr);

  // Set before showing. The histogram (32768 counts) belongs to the decoder.
  void SetHistogram(const int32_t* histogram) { FHistogram = histogram; }
  void SetDecodeFormat(TDecodeParameters format) { FDecodeFormat = format; }
  void SetFileStem(const std::string& stem) { FFileStem = stem; }

  const int32_t* Histogram() const { return FHistogram; }
  TDecodeParameters DecodeFormat() const { return FDecodeFormat; }
  const TSignalLevelColumns& Columns() const { return FColumns; }

  TSignalLevelPaintBox* PaintBox() const { return FPaintBox; }
  QLabel* LabelRec() const { return FLabelRec; }
  QPushButton* ButtonHelp() const { return FButtonHelp; }
  QPushButton* ButtonClose() const { return FButtonClose; }

signals:
  void HelpRequested(int context);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  friend class TSignalLevelPaintBox;
  // Names the recommended level of the format under its line.
  void PlaceLevelLabel();

  const int32_t* FHistogram = nullptr;
  TDecodeParameters FDecodeFormat = dpNOAAapt;
  std::string FFileStem;
  TSignalLevelColumns FColumns;

  QFrame* FPanelHistogram;
  TSignalLevelPaintBox* FPaintBox;
  QLabel* FLabelRec;
  QPushButton* FButtonHelp;
  QPushButton* FButtonClose;
};
