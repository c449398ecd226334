#include "ui/QtCaptionCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "picture/BMPExtImage.h"

namespace {

// Point sizes are taken at 96 dots per inch, the screen resolution captions
// were laid out for, so a caption covers the same pixels on every platform.
constexpr double CaptionDotsPerInch = 96.0;

class TQtCaptionCanvas : public TCaptionCanvas {
public:
  explicit TQtCaptionCanvas(TExtBitmap& picture)
      : FGrey(picture.PixelFormat() == pf8bit),
        FImage(picture.Bits(), picture.Width(), picture.Height(), picture.RowBytes(),
               FGrey ? QImage::Format_Grayscale8 : QImage::Format_BGR888),
        FPainter(&FImage) {
    FPainter.setBackground(QColor(255, 255, 255));
    FPainter.setBackgroundMode(Qt::OpaqueMode);
    picture.SetModified(true);
  }

  void SetFont(const TCaptionFont& font) override {
    QFont qfont(QString::fromStdString(font.Name));
    qfont.setPixelSize(std::max(1, int(std::lround(font.Size * CaptionDotsPerInch / 72.0))));
    FPainter.setFont(qfont);
  }
  int TextWidth(const std::string& text) override {
    return FPainter.fontMetrics().horizontalAdvance(QString::fromStdString(text));
  }
  int TextHeight(const std::string&) override { return FPainter.fontMetrics().height(); }
  bool SetBrushTransparent(bool transparent) override {
    const bool previous = FPainter.backgroundMode() == Qt::TransparentMode;
    FPainter.setBackgroundMode(transparent ? Qt::TransparentMode : Qt::OpaqueMode);
    return previous;
  }
  void TextOut(int x, int y, const std::string& text, TColour colour) override {
    // A grey picture takes the colour's nearest grey level, as every colour
    // drawn onto it does.
    const int r = RedOf(colour), g = GreenOf(colour), b = BlueOf(colour);
    const int grey = NearestGrey(r, g, b);
    FPainter.setPen(FGrey ? QColor(grey, grey, grey) : QColor(r, g, b));
    FPainter.drawText(x, y + FPainter.fontMetrics().ascent(), QString::fromStdString(text));
  }

private:
  bool FGrey;
  QImage FImage;  // shares the picture's pixels
  QPainter FPainter;
};

// The offscreen platform looks for the user's runtime folder, which the
// environment of a script or service often lacks, and Qt then notes that it
// uses one of its own: no news to a batch user, whose standard error holds
// the run's progress. That note alone is dropped; every other message goes
// to the handler that was there before.
QtMessageHandler EarlierHandler = nullptr;

void HeadlessMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
    return;
  if (EarlierHandler) {
    EarlierHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

TQtCaptionCanvasProvider::TQtCaptionCanvasProvider() = default;

TQtCaptionCanvasProvider::~TQtCaptionCanvasProvider() {
  if (!FOwnApplication) return;
  FOwnApplication.reset();
  qInstallMessageHandler(EarlierHandler);
  EarlierHandler = nullptr;
}

std::unique_ptr<TCaptionCanvas> TQtCaptionCanvasProvider::CanvasFor(TExtBitmap& picture) {
  if (picture.Empty()) return nullptr;
  if (!QGuiApplication::instance()) {
    // Fonts need a Qt application; the headless batch has none.
    static int argc = 3;
    static char name[] = "orbitview", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    EarlierHandler = qInstallMessageHandler(HeadlessMessageHandler);
    FOwnApplication = std::make_unique<QGuiApplication>(argc, argv);
  }
  return std::make_unique<TQtCaptionCanvas>(picture);
}
