#pragma once

// The colour-map viewer: the current temperature-to-colour map, stretched,
// with a temperature scale under it in the readout's unit.

#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class TExtBitmap;

// A scale mark at column x of a scale `width` pixels wide that spans the
// map's 100 columns (-60 .. +39 degrees C): -50, -40, ... 30 degrees C.
struct TColourScaleMark {
  int X = 0;
  QString Text;  // "-50°C" or "-58°F"
};
std::vector<TColourScaleMark> ColourScaleMarks(int width, bool inCelsius);

class TColourScaleBox : public QWidget {
  Q_OBJECT
public:
  TColourScaleBox(QWidget* parent, const bool& inCelsius);
  // The text height the scale is laid out with.
  int TextHeight() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  const bool& FInCelsius;
};

class TFormColourMap : public QDialog {
  Q_OBJECT
public:
  explicit TFormColourMap(QWidget* parent = nullptr);

  // Set before showing: the map (24-bit, 100 x 256; may be null) and its name.
  void SetColourMap(const TExtBitmap* map, const std::string& name);
  void SetInCelsius(bool inCelsius) { FInCelsius = inCelsius; }
  bool InCelsius() const { return FInCelsius; }

  QLabel* Image() const { return FImage; }
  TColourScaleBox* PaintBox() const { return FPaintBox; }
  QPushButton* CloseButton() const { return FCloseButton; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  QString FMapName;
  bool FInCelsius = true;
  QLabel* FImage;
  TColourScaleBox* FPaintBox;
  QPushButton* FCloseButton;
};
