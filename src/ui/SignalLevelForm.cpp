/*
 * Plots how often each signal level occurs as a red curve, with the recommended maximum as a blue
 * dashed line and its label underneath. The setters only store the histogram pointer, format and
 * file stem; showing the dialog sums the counts into columns for the paint box's width, and the
 * paint box reads them through its reference to the form. The values must therefore be set before
 * showing, and the counts must stay valid while the dialog can be shown.
 */
#include "ui/SignalLevelForm.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

QLabel* WrappedLabel(const char* text, QWidget* parent, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(geometry);
  return label;
}

}  // namespace

TSignalLevelPaintBox::TSignalLevelPaintBox(TFormSignalLevel& form, QWidget* parent)
    : QWidget(parent), FForm(form) {}

void TSignalLevelPaintBox::paintEvent(QPaintEvent*) {
  // Without a histogram the bare panel shows: no curve, line or frame.
  if (!FForm.FHistogram) return;
  const int w = width(), h = height();
  QPainter painter(this);

  // The counts, one column a pixel; the tallest column reaches the top.
  const TSignalLevelColumns& columns = FForm.FColumns;
  // The columns are summed when the dialog is shown, so the smaller of the two sizes keeps the
  // loop inside both the box and the columns.
  const int count = std::min<int>(w, int(columns.Columns().size()));
  QPolygon curve;
  curve.reserve(count + 1);
  curve << QPoint(0, columns.Top(0, h));
  for (int i = 0; i < count; ++i) curve << QPoint(i, columns.Top(i, h));
  painter.setPen(QPen(Qt::red, 0));
  painter.drawPolyline(curve);

  // The recommended maximum level of the decoded format.
  const int x = RecommendedLevelX(FForm.FDecodeFormat, w);
  painter.setPen(QPen(Qt::blue, 0, Qt::DashLine));
  painter.drawLine(x, 0, x, h - 1);

  // Pixels end at w - 1 and h - 1: in a 329 by 177 box the far corner is (328, 176), and a line at
  // w or h would be clipped.
  painter.setPen(QPen(Qt::black, 0));
  painter.drawPolyline(QPolygon({{0, 0}, {0, h - 1}, {w - 1, h - 1}, {w - 1, 0}, {0, 0}}));
}

TFormSignalLevel::TFormSignalLevel(QWidget* parent)
    : QDialog(parent),
      FPanelHistogram(new QFrame(this)),
      FPaintBox(nullptr),
      FLabelRec(nullptr),
      FButtonHelp(new QPushButton("Help", this)),
      FButtonClose(new QPushButton("Close", this)) {
  setObjectName("FormSignalLevel");
  setWindowTitle(QString::fromStdString(SignalLevelCaption({})));
  // CustomizeWindowHint turns off the default title bar hints, so the ones wanted have to be
  // listed one by one.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(576, 327);

  auto* heading = new QLabel("Wave file signal level histogram", this);
  heading->move(16, 6);

  FPanelHistogram->setObjectName("PanelHistogram");
  FPanelHistogram->setGeometry(16, 24, 361, 225);
  FPanelHistogram->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FPanelHistogram->setLineWidth(2);
  // The panel paints its palette's white only with this set; the paint box fills no background, so
  // that white is also what lies behind the curve.
  FPanelHistogram->setAutoFillBackground(true);
  QPalette white = FPanelHistogram->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  FPanelHistogram->setPalette(white);

  FPaintBox = new TSignalLevelPaintBox(*this, FPanelHistogram);
  FPaintBox->setObjectName("PaintBox");
  FPaintBox->setGeometry(16, 8, 329, 177);

  const int under = 8 + 177 + 4;
  auto* black = new QLabel("0 (black)", FPanelHistogram);
  black->move(16, under);
  auto* max = new QLabel("max (white)", FPanelHistogram);
  max->setAlignment(Qt::AlignRight | Qt::AlignTop);
  max->setToolTip("16-bit audio maximum is +/- 32767 ");
  // Runs from 225 to 345, ending at the paint box's right edge (16 + 329).
  max->setGeometry(16 + 329 - 120, under, 120, max->sizeHint().height());
  FLabelRec = new QLabel("Aim", FPanelHistogram);
  FLabelRec->setObjectName("LabelRec");
  FLabelRec->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  FLabelRec->setToolTip("Recommended maximum level for this satellite");
  // In the line's colour, so that it does not read as part of "max (white)".
  QPalette blue = FLabelRec->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  FLabelRec->setPalette(blue);
  // Only y lasts from here; PlaceLevelLabel works out x again and keeps y.
  FLabelRec->move(16, under);

  WrappedLabel("The plot shows the amount of signal at a particular level, plotted against the signal "
               "level.  Increasing the signal level will expand the red plot to the right.",
               this, QRect(16, 256, 361, 64));
  WrappedLabel("Adjust recording gain to keep the red peak signal level just below the blue recommended "
               "level.",
               this, QRect(392, 24, 168, 64));
  WrappedLabel("This will allow a  maximum level signal (Meteor) to be processed without clipping the "
               "whites.",
               this, QRect(392, 92, 168, 64));
  WrappedLabel("Note that signal levels differ compared to NOAA, with Meteor being a little higher, and "
               "Okean/SICH significantly less.",
               this, QRect(392, 160, 168, 80));

  FButtonHelp->setGeometry(400, 288, 75, 25);
  // Keeps Help from becoming the default button when it has the focus, so Enter still closes.
  FButtonHelp->setAutoDefault(false);
  FButtonClose->setGeometry(485, 288, 75, 25);
  FButtonClose->setDefault(true);
  connect(FButtonClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(FButtonHelp, &QPushButton::clicked, this, [this] { emit HelpRequested(HelpContext); });
}

// The line's x counts from the paint box, but the label lies in the panel, so the box's x is
// added. With lineX 100, box x 16, measured width 40 and label width 60, left is 96 and the label
// moves to 86, which puts its middle at 116, on the line.
void TFormSignalLevel::PlaceLevelLabel() {
  const TRecommendedLevel level = RecommendedLevel(FDecodeFormat);
  const int lineX = RecommendedLevelX(FDecodeFormat, FPaintBox->width());
  FLabelRec->setText(QString::fromStdString(level.Label));
  const int textWidth = FPaintBox->fontMetrics().horizontalAdvance(QString::fromStdString(level.Measured));
  // Must follow setText and come before width() is read below, or the label would be centred by
  // its old size.
  FLabelRec->adjustSize();
  // The label is centred, so its box is centred on the line as the text is.
  const int left = lineX + FPaintBox->x() - textWidth / 2;
  FLabelRec->move(left - (FLabelRec->width() - textWidth) / 2, FLabelRec->y());
}

// Runs on every show, so a reused dialog picks up newly set values.
void TFormSignalLevel::showEvent(QShowEvent* event) {
  FColumns.Sum(FHistogram, FPaintBox->width());
  setWindowTitle(QString::fromStdString(SignalLevelCaption(FFileStem)));
  PlaceLevelLabel();
  QDialog::showEvent(event);
}

// Drops only the derived columns; the histogram pointer stays, so the next show can sum again.
void TFormSignalLevel::hideEvent(QHideEvent* event) {
  FColumns.Clear();
  QDialog::hideEvent(event);
}
