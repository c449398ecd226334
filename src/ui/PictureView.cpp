#include "ui/PictureView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
// Each Ctrl+wheel step, and Zoom in / out, change the zoom by this factor.
constexpr double ZoomStep = 1.25;

constexpr const char* ScrollBarStyle =
    "QScrollBar { background: palette(window); border: none; }"
    "QScrollBar:horizontal { height: 12px; } QScrollBar:vertical { width: 12px; }"
    "QScrollBar::handle { background: palette(dark); border-radius: 4px; margin: 2px; }"
    "QScrollBar::handle:horizontal { min-width: 24px; } QScrollBar::handle:vertical { min-height: 24px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
    "QAbstractScrollArea::corner { background: palette(window); border: none; }";
}  // namespace

// Paints the picture scaled to its own size; smooth when shrinking so that
// a fitted pass stays readable, sharp pixels when enlarging.
class TPictureCanvas : public QWidget {
public:
  // Mouse tracking delivers moves with no button pressed. The opaque attribute stops Qt from
  // clearing the background, so paintEvent must cover the area itself.
  explicit TPictureCanvas(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  QImage picture;

protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    if (picture.isNull()) {
      painter.fillRect(event->rect(), palette().window());
      return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, width() < picture.width());
    painter.drawImage(rect(), picture);
  }
};

TPictureView::TPictureView(QWidget* parent)
    : QScrollArea(parent), FCanvas(new TPictureCanvas(this)), FIntroduction(new QLabel(this)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setAlignment(Qt::AlignCenter);
  setWidget(FCanvas);
  viewport()->setMouseTracking(true);
  FCanvas->resize(0, 0);
  FIntroduction->setAlignment(Qt::AlignCenter);
  FIntroduction->setWordWrap(true);
  FIntroduction->setAttribute(Qt::WA_TransparentForMouseEvents);
  FIntroduction->setObjectName("Introduction");
  // Fusion, Qt's style where no desktop theme is installed, draws the thumb
  // a shade lighter than its outlined track: beside a picture the track's
  // uncovered part reads as the thumb, and the view at the picture's left
  // edge looks scrolled to its right end. The thumb is drawn darker than the
  // track here, as most desktops draw it; the arrow buttons go (the track,
  // the wheel and the keys scroll as before).
  setStyleSheet(ScrollBarStyle);
}

const QImage& TPictureView::Picture() const { return FCanvas->picture; }

void TPictureView::SetPicture(const QImage& picture) {
  FCanvas->picture = picture;
  if (FFitToWindow) {
    ZoomToFit();
  } else {
    UpdateCanvasSize();
  }
  FCanvas->update();
}

void TPictureView::SetZoom(double zoom) {
  // Cleared first, since a resize event during the change would otherwise fit the picture again.
  FFitToWindow = false;
  const double clamped = std::clamp(zoom, MinimumZoom, MaximumZoom);
  // Keep the picture point at the centre of the view where it was.
  const QPointF centre(horizontalScrollBar()->value() + viewport()->width() / 2.0,
                       verticalScrollBar()->value() + viewport()->height() / 2.0);
  // Taken from the clamped zoom, so at a limit the ratio is 1 and the view stays put. Going from
  // zoom 1 to 2 with a viewport 400 wide scrolled to 100, the centre 300 moves to 600 and the bar
  // goes to 400.
  const double ratio = clamped / FZoom;
  FZoom = clamped;
  // The canvas is resized before the bars are set, because their ranges depend on its size and
  // setValue cuts off values outside them.
  UpdateCanvasSize();
  horizontalScrollBar()->setValue(int(std::lround(centre.x() * ratio - viewport()->width() / 2.0)));
  verticalScrollBar()->setValue(int(std::lround(centre.y() * ratio - viewport()->height() / 2.0)));
}

void TPictureView::ZoomToFit() {
  // Set even without a picture, so the next one is fitted when it arrives.
  FFitToWindow = true;
  const QImage& picture = Picture();
  if (picture.isNull()) return;
  // Without scroll bars the whole viewport is available.
  const QSize area = maximumViewportSize();
  // The tighter direction wins: a 1600 x 900 picture in an 800 x 600 area gives 0.5 and 0.67, so
  // 0.5. The 1.0 prevents enlarging small pictures.
  const double zoom = std::min({1.0, double(area.width()) / picture.width(),
                                double(area.height()) / picture.height()});
  FZoom = std::clamp(zoom, MinimumZoom, MaximumZoom);
  UpdateCanvasSize();
}

void TPictureView::ZoomIn() { SetZoom(FZoom * ZoomStep); }
void TPictureView::ZoomOut() { SetZoom(FZoom / ZoomStep); }

void TPictureView::UpdateCanvasSize() {
  const QImage& picture = Picture();
  if (picture.isNull()) {
    FCanvas->resize(0, 0);
    return;
  }
  // At least one pixel each way: 5 pixels at zoom 0.05 would otherwise round to 0.
  FCanvas->resize(std::max(1, int(std::lround(picture.width() * FZoom))),
                  std::max(1, int(std::lround(picture.height() * FZoom))));
}

void TPictureView::ScrollToCentre() {
  // A bar that is not needed has no range: its value stays 0.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
    bar->setValue(bar->maximum() / 2);
}

QPoint TPictureView::ScrollPosition() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TPictureView::SetScrollPosition(QPoint position) {
  horizontalScrollBar()->setValue(position.x());
  verticalScrollBar()->setValue(position.y());
}

std::optional<QPoint> TPictureView::PicturePixelAt(QPoint viewportPoint) const {
  const QImage& picture = Picture();
  if (picture.isNull() || FCanvas->width() == 0 || FCanvas->height() == 0) return std::nullopt;
  const QPoint onCanvas = FCanvas->mapFrom(viewport(), viewportPoint);
  if (!FCanvas->rect().contains(onCanvas)) return std::nullopt;
  // The canvas may be rounded to whole pixels: scale by its real size.
  const int x = int(std::floor(onCanvas.x() * double(picture.width()) / FCanvas->width()));
  const int y = int(std::floor(onCanvas.y() * double(picture.height()) / FCanvas->height()));
  // Keeps rounding in the scaling from giving an index beyond the last row or column.
  return QPoint(std::clamp(x, 0, picture.width() - 1), std::clamp(y, 0, picture.height() - 1));
}

void TPictureView::MouseAt(QPoint viewportPoint) {
  const std::optional<QPoint> pixel = PicturePixelAt(viewportPoint);
  // True only on the step from inside to outside, so moves over the empty margin do not repeat the
  // signal.
  const bool left = FMousePixel && !pixel;
  // Stored before the signals, so a slot asking MousePicturePixel gets the new position.
  FMousePixel = pixel;
  if (pixel)
    emit PictureMouseMoved(pixel->x(), pixel->y());
  else if (left)
    emit PictureMouseLeft();
}

bool TPictureView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
      MouseAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      break;
    case QEvent::Leave:
      // Leaving the viewport may bring no further move, so the departure is reported here, unless
      // MouseAt already did.
      if (FMousePixel) {
        FMousePixel.reset();
        emit PictureMouseLeft();
      }
      break;
    default:
      break;
  }
  return QScrollArea::viewportEvent(event);
}

void TPictureView::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // Qt counts 120 per ordinary wheel notch. A delta of -240 gives -2 steps, dividing the zoom by
    // 1.5625; a delta under 120 gives none.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) SetZoom(FZoom * std::pow(ZoomStep, steps));
    // Accepted even without a full step, so the wheel does not scroll the view while Ctrl is held.
    event->accept();
    return;
  }
  QScrollArea::wheelEvent(event);
}

void TPictureView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  if (FFitToWindow) ZoomToFit();
  PlaceIntroduction();
}

void TPictureView::SetIntroduction(const QString& text) {
  FIntroduction->setText(text);
  FIntroduction->setVisible(!text.isEmpty());
  PlaceIntroduction();
}

QString TPictureView::Introduction() const { return FIntroduction->text(); }
// isHidden reflects the label's own setting; isVisible would be false as long as the window itself
// is not shown.
bool TPictureView::IntroductionVisible() const { return !FIntroduction->isHidden(); }

void TPictureView::PlaceIntroduction() {
  const int margin = 16;
  const int width = std::max(0, this->width() - 2 * margin);
  // The wrapped text's height depends on the width, so the width is settled first. In a view 400
  // high, a text 100 high starts at 150.
  const int height = FIntroduction->heightForWidth(width);
  FIntroduction->setGeometry(margin, std::max(0, (this->height() - height) / 2), width,
                             std::max(height, FIntroduction->sizeHint().height()));
  FIntroduction->raise();
}

void TPictureView::SetPictureCursor(Qt::CursorShape shape) { FCanvas->setCursor(shape); }
