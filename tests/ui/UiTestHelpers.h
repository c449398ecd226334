#pragma once

// Small helpers of the window tests: showing a window so that it takes
// keyboard focus on the offscreen platform, and reading colours of a grab.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <functional>

namespace uitest {

// Shows the window and makes it the active one, so that focus moves as for
// a user.
inline bool ShowActive(QWidget& window) {
  window.show();
  QApplication::setActiveWindow(&window);
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window, 2000);
}

// Columns of the image holding at least one pixel for which match is true.
inline std::vector<int> ColumnsWith(const QImage& image, const std::function<bool(QColor)>& match) {
  std::vector<int> columns;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (match(image.pixelColor(x, y))) {
        columns.push_back(x);
        break;
      }
  return columns;
}

inline bool Reddish(QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; }
inline bool Bluish(QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; }
inline bool Greenish(QColor c) { return c.green() > 80 && c.red() < 80 && c.blue() < 80; }
inline bool White(QColor c) { return c.red() == 255 && c.green() == 255 && c.blue() == 255; }

}  // namespace uitest
