#pragma once

// Overlay captions drawn with Qt: QPainter on a QImage that shares the
// picture's pixels. The window and the headless batch use the same canvas;
// without a Qt application (the console front end) the provider starts one
// on the offscreen platform, which needs no display.

#include <memory>

#include "overlay/Overlay.h"

class QGuiApplication;

class TQtCaptionCanvasProvider : public TCaptionCanvasProvider {
public:
  TQtCaptionCanvasProvider();
  ~TQtCaptionCanvasProvider() override;
  TQtCaptionCanvasProvider(const TQtCaptionCanvasProvider&) = delete;
  TQtCaptionCanvasProvider& operator=(const TQtCaptionCanvasProvider&) = delete;

  // Null for a picture that is empty or neither 8-bit grey nor 24-bit.
  std::unique_ptr<TCaptionCanvas> CanvasFor(TExtBitmap& picture) override;

private:
  std::unique_ptr<QGuiApplication> FOwnApplication;  // only when the program has none
};
