#pragma once

// The scrolling picture view of the main window: a borderless scroll box
// holding the picture at a zoom factor, the introduction text centred over
// it, and the mapping from the mouse position to picture pixels that the
// readouts use.

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QScrollArea>
#include <optional>

class TPictureCanvas;

class TPictureView : public QScrollArea {
  Q_OBJECT

public:
  static constexpr double MinimumZoom = 0.05;
  static constexpr double MaximumZoom = 16.0;

  explicit TPictureView(QWidget* parent = nullptr);

  // The picture shown; a null image clears the view.
  void SetPicture(const QImage& picture);
  void ClearPicture() { SetPicture(QImage()); }
  const QImage& Picture() const;
  bool HasPicture() const { return !Picture().isNull(); }

  // View pixels per picture pixel.
  double Zoom() const { return FZoom; }
  void SetZoom(double zoom);
  // The whole picture within the visible area (never above 100 %).
  void ZoomToFit();
  void ZoomIn();
  void ZoomOut();
  bool FitsWindow() const { return FFitToWindow; }

  // Each visible scroll bar at (range - visible size) / 2.
  void ScrollToCentre();
  QPoint ScrollPosition() const;
  void SetScrollPosition(QPoint position);

  // The picture pixel under a point of the viewport, after zoom and scroll;
  // empty outside the picture.
  std::optional<QPoint> PicturePixelAt(QPoint viewportPoint) const;
  // The picture pixel under the mouse now, or empty.
  std::optional<QPoint> MousePicturePixel() const { return FMousePixel; }

  // The introduction text, centred in the scroll box; empty hides it.
  void SetIntroduction(const QString& text);
  QString Introduction() const;
  bool IntroductionVisible() const;

  // The cursor over the picture (a crosshair where temperatures can be read).
  void SetPictureCursor(Qt::CursorShape shape);

signals:
  // The mouse moved to picture pixel (x, y).
  void PictureMouseMoved(int x, int y);
  // The mouse left the picture.
  void PictureMouseLeft();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  void UpdateCanvasSize();
  void PlaceIntroduction();
  void MouseAt(QPoint viewportPoint);

  TPictureCanvas* FCanvas;
  QLabel* FIntroduction;
  double FZoom = 1.0;
  bool FFitToWindow = false;
  std::optional<QPoint> FMousePixel;
};
