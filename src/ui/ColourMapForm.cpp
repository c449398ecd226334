/*
 * Shows a colour map picture with a temperature scale drawn over it by a separate widget.
 * SetColourMap stores the picture and its name; showEvent then puts the name in the title and
 * stretches the scale box below the picture to make room for the texts. Each paint works out the
 * marks afresh from the box's width and the form's unit, which the box reads through a reference.
 */
#include "ui/ColourMapForm.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "picture/BMPExtImage.h"
#include "ui/PictureImage.h"

namespace {

constexpr int MapColumns = 100;  // -60 .. +39 degrees C
constexpr int LowestColumnCelsius = -60;

}  // namespace

std::vector<TColourScaleMark> ColourScaleMarks(int width, bool inCelsius) {
  std::vector<TColourScaleMark> marks;
  for (int t = -50; t <= 30; t += 10) {
    // Multiplies before dividing to keep the precision in integers: at width 401, 0 degrees C lies
    // at 60 * 401 / 100 = 240.
    const int x = (t - LowestColumnCelsius) * width / MapColumns;
    const QString text = inCelsius ? QString("%1\u00b0C").arg(t)
                                   : QString("%1\u00b0F").arg(std::lround(t * 9.0 / 5.0 + 32.0));
    marks.push_back({x, text});
  }
  return marks;
}

// Keeps a reference to inCelsius, not a copy, so the variable passed in must outlive the box.
TColourScaleBox::TColourScaleBox(QWidget* parent, const bool& inCelsius)
    : QWidget(parent), FInCelsius(inCelsius) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

int TColourScaleBox::TextHeight() const { return fontMetrics().boundingRect("C").height(); }

void TColourScaleBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int th = TextHeight();
  // The marks end where the picture does, because showEvent makes the box th * 4 / 3 taller than
  // the picture. With th = 15 and a picture height of 145 the box is 165 high and the lines stop
  // at 145. The two expressions must stay the same.
  const int lineEnd = height() - th * 4 / 3;
  const QColor background = palette().color(QPalette::Window);
  for (const TColourScaleMark& mark : ColourScaleMarks(width(), FInCelsius)) {
    painter.setPen(QPen(Qt::gray, 0));
    painter.drawLine(mark.X, 0, mark.X, lineEnd);
    const int textWidth = fontMetrics().horizontalAdvance(mark.Text);
    const QRect box(mark.X - textWidth / 2, height() - th, textWidth, th);
    painter.fillRect(box, background);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(box, Qt::AlignCenter, mark.Text);
  }
}

TFormColourMap::TFormColourMap(QWidget* parent)
    : QDialog(parent),
      FImage(new QLabel(this)),
      FPaintBox(new TColourScaleBox(this, FInCelsius)),
      FCloseButton(new QPushButton("&Close", this)) {
  setWindowTitle("Thermal Colour Map");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(434, 222);
  FImage->setGeometry(16, 16, 401, 145);
  FImage->setScaledContents(true);
  FPaintBox->setGeometry(FImage->geometry());

  auto* text = new QLabel("This shows how temperatures are mapped to colours for various brightness levels.", this);
  text->setWordWrap(true);
  text->setGeometry(16, 186, 300, 32);
  FCloseButton->setGeometry(343, 186, 75, 25);
  FCloseButton->setDefault(true);
  connect(FCloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

// A null map empties the picture. The name reaches the title at the next show.
void TFormColourMap::SetColourMap(const TExtBitmap* map, const std::string& name) {
  FMapName = QString::fromStdString(name);
  FImage->setPixmap(map ? QPixmap::fromImage(ToQImage(*map)) : QPixmap());
}

void TFormColourMap::showEvent(QShowEvent* event) {
  setWindowTitle("Thermal colour map - " + FMapName + " colour model");
  const int th = FPaintBox->TextHeight();
  FPaintBox->setGeometry(FImage->x(), FImage->y(), FImage->width(), FImage->height() + th * 4 / 3);
  FPaintBox->raise();
  QDialog::showEvent(event);
}
