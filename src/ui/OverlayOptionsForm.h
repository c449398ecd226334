#pragma once

// The caption and overlay options dialog: the caption's text, place and
// font, and the grid and boundary lines' switches and colours, with a sample
// box that draws them as a picture would get them.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "overlay/OverlayOptions.h"
#include "ui/QtCaptionCanvas.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFormOverlayOptions;

// The sample box: a grey ramp with the lines and the caption over it.
class TOverlaySampleBox : public QWidget {
  Q_OBJECT
public:
  static constexpr int Side = 305;
  explicit TOverlaySampleBox(TFormOverlayOptions& form, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TFormOverlayOptions& FForm;
};

// The sample as a 24-bit picture of width x height: column x grey
// x * 255 / (width - 1); grid lines at the fifths across and quarters down;
// the boundary as an ellipse inside the tenth-inset rectangle; then the
// caption as pictures get it.
QImage OverlaySample(int width, int height, const TOverlayOptions& options, const std::string& caption,
                     TCaptionCanvasProvider* canvases);

class TFormOverlayOptions : public QDialog {
  Q_OBJECT
public:
  static constexpr const char* DemonstrationNote =
      "This is demonstration text.  It will not be used as the caption text for the image unless you make "
      "changes to the body of the text.";

  explicit TFormOverlayOptions(QWidget* parent = nullptr);

  // Set before showing: a copy of the window's options and caption.
  void SetOptions(const TOverlayOptions& options, const std::string& caption);
  // The choices; after OK they are what the window takes.
  const TOverlayOptions& Options() const { return FOptions; }
  // The memo's text once it was edited; empty otherwise (the window's caption stays).
  std::optional<std::string> EditedCaption() const;
  std::string MemoText() const;

  // How the colour and font dialogs are asked (replaced by tests); empty: cancelled.
  std::function<std::optional<QColor>(const QColor& initial, const QString& title)> ChooseColour;
  std::function<std::optional<QFont>(const QFont& initial)> ChooseFont;

  QTabWidget* Pages() const { return FPages; }
  QPlainTextEdit* Memo() const { return FMemo; }
  QLabel* Note() const { return FNote; }
  QCheckBox* GridCheck() const { return FGridCheck; }
  QCheckBox* BoundaryCheck() const { return FBoundaryCheck; }
  QPushButton* GridButton() const { return FGridButton; }
  QPushButton* BoundaryButton() const { return FBoundaryButton; }
  QPushButton* FontButton() const { return FFontButton; }
  QPushButton* FontColourButton() const { return FFontColourButton; }
  QButtonGroup* TextLocation() const { return FTextLocation; }
  TOverlaySampleBox* SampleBox() const { return FSample; }
  QPushButton* OkButton() const { return FOkButton; }
  QPushButton* CancelButton() const { return FCancelButton; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  friend class TOverlaySampleBox;
  QWidget* CreateTextPage();
  QWidget* CreateTextAttributesPage();
  QWidget* CreateLineAttributesPage();
  void ChooseLineColour(TColour& colour, const QString& title);
  void ChooseCaptionFont();
  void ChooseCaptionColour();
  void ShowSwatches();

  TOverlayOptions FOptions;
  std::string FCaption;
  bool FMemoEdited = false;
  bool FFillingMemo = false;
  TQtCaptionCanvasProvider FCanvases;

  QTabWidget* FPages;
  QPlainTextEdit* FMemo = nullptr;
  QLabel* FNote = nullptr;
  QCheckBox* FGridCheck = nullptr;
  QCheckBox* FBoundaryCheck = nullptr;
  QPushButton* FGridButton = nullptr;
  QPushButton* FBoundaryButton = nullptr;
  QPushButton* FFontButton = nullptr;
  QPushButton* FFontColourButton = nullptr;
  QButtonGroup* FTextLocation = nullptr;
  TOverlaySampleBox* FSample;
  QPushButton* FOkButton;
  QPushButton* FCancelButton;
};
