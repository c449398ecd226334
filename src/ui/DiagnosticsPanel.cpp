/*
 * Draws diagnostic curves with their legends and keeps a list of statistics lines beside them. The
 * plot pulls its data: SetSources stores a function, PlotChanged only asks for a repaint, and
 * paintEvent calls the function, lays out the curves and keeps the result in FLastPlot. The legend
 * labels are created and placed by the panel but written by the plot box, so they change with each
 * paint. The statistics take a separate path, added line by line and read back from the list
 * widget for the clipboard.
 */
#include "ui/DiagnosticsPanel.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// fromRgb ignores the alpha byte, so the colour is opaque whatever that byte holds.
QColor ColourOf(TPlotColour colour) { return QColor::fromRgb(QRgb(colour)); }

// Curves a little heavier than a hair line, so that they stay readable on
// dense screens.
constexpr qreal CurveWidth = 1.25;

}  // namespace

TDiagnosticPlotBox::TDiagnosticPlotBox(QWidget* parent) : QWidget(parent) {
  setObjectName("PaintBoxDiagnostics");
  setMinimumSize(300, 120);
  // Qt fills the background from the palette's Window colour only with this switched on; the white
  // set below depends on it.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
}

// The layout is computed anew on every paint, so a resize needs no handling of its own.
void TDiagnosticPlotBox::paintEvent(QPaintEvent*) {
  const char separator = QLocale().decimalPoint().front().toLatin1();
  // The time marks get a band of their own under the curves, so that no
  // curve runs through them.
  const int th = fontMetrics().boundingRect("Cy").height();
  // With a height of 200 and a text height of 12 the curves get 186 rows and the time texts rows
  // 187 to 198. The lower bound of 1 keeps the height positive in a very small widget.
  const int curvesHeight = std::max(height() - th - 2, 1);
  // toLatin1 gives 0 for a decimal point outside Latin-1, and a full stop is used then. Without a
  // source function the plot is empty.
  FLastPlot = FSources ? LayoutDiagnosticPlot(FSources(), width(), curvesHeight, separator ? separator : '.')
                       : TDiagnosticPlot{};
  // Reads FLastPlot, so it has to follow the layout above.
  ShowLegends();

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const TPlotCurve& curve : FLastPlot.Curves) {
    painter.setPen(QPen(ColourOf(curve.Colour), CurveWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Each part is a polyline of its own, so no line is drawn across the gap between two parts.
    for (const TPolyline& part : curve.Parts) {
      QPolygon polygon;
      polygon.reserve(qsizetype(part.size()));
      for (const TPlotPoint& p : part) polygon << QPoint(p.X, p.Y);
      painter.drawPolyline(polygon);
    }
  }
  if (FLastPlot.HasZeroLine) {
    const QColor navy = ColourOf(pcNavy);
    painter.setPen(QPen(navy, 1, Qt::DotLine));
    painter.drawLine(1, FLastPlot.ZeroY, width() - 1, FLastPlot.ZeroY);
    // Back to a solid pen, or the short ticks would be drawn dotted like the zero line.
    painter.setPen(navy);
    for (const TPlotMark& mark : FLastPlot.TimeMarks) {
      const QString text = QString::fromStdString(mark.Text);
      const int tw = fontMetrics().horizontalAdvance(text);
      // A tick at the mark on the zero line, its time in the band below.
      painter.drawLine(mark.X, mark.Y - 2, mark.X, mark.Y + 2);
      // Centred on the mark: at X 100 a text 31 pixels wide starts at 100 - 15 = 85.
      painter.drawText(QRect(mark.X - tw / 2, curvesHeight + 1, tw, th), Qt::AlignCenter, text);
    }
  }
}

void TDiagnosticPlotBox::ShowLegends() {
  for (int i = 0; i < TDiagnosticPlot::Legends; ++i) {
    QLabel* label = FLegends[size_t(i)];
    // Slots without a label are skipped, so the box can also be painted before it has been given
    // legends.
    if (!label) continue;
    label->setText(QString::fromStdString(FLastPlot.LegendTexts[size_t(i)]));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColourOf(FLastPlot.LegendColours[size_t(i)]));
    label->setPalette(palette);
  }
}

TDiagnosticsPanel::TDiagnosticsPanel(QWidget* parent)
    : QFrame(parent),
      FPlot(new TDiagnosticPlotBox),
      FStatistics(new QListWidget),
      FCopyButton(new QPushButton("Copy diagnostics")),
      FCloseButton(new QPushButton("Close")) {
  setObjectName("PanelDiagnostics");
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAutoFillBackground(true);

  auto* caption = new QLabel("Diagnostic waveform plot");
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);

  auto* plotPanel = new QFrame;
  plotPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  plotPanel->setAutoFillBackground(true);
  // Gives the frame the plot's white, so the 2-pixel margin around the plot does not show as a
  // border.
  plotPanel->setPalette(FPlot->palette());
  auto* plotLayout = new QVBoxLayout(plotPanel);
  plotLayout->setContentsMargins(2, 2, 2, 2);
  plotLayout->addWidget(FPlot);

  auto* legends = new QGridLayout;
  for (int i = 0; i < TDiagnosticPlot::Legends; ++i) {
    auto* label = new QLabel;
    label->setObjectName(QString("LabelSignal%1").arg(i + 1));
    FLegends[size_t(i)] = label;
    // Two labels to a row: the fourth, i = 3, goes to row 1, column 1.
    legends->addWidget(label, i / 2, i % 2);
  }
  FPlot->SetLegends(FLegends);

  auto* heading = new QLabel("Signal analysis & run timing");
  FStatistics->setFocusPolicy(Qt::NoFocus);
  FStatistics->setSelectionMode(QAbstractItemView::NoSelection);
  FStatistics->setUniformItemSizes(true);

  FCopyButton->setToolTip("Press to copy the diagnostics to the clipboard");
  // Qt acts on the default button only inside a QDialog; in this frame keyPressEvent handles
  // Return and Enter.
  FCloseButton->setDefault(true);
  connect(FCopyButton, &QPushButton::clicked, this, &TDiagnosticsPanel::CopyDiagnostics);
  connect(FCloseButton, &QPushButton::clicked, this, [this] {
    hide();
    emit Closed();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FCopyButton);
  buttons->addStretch();
  buttons->addWidget(FCloseButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption);
  layout->addWidget(plotPanel, 3);
  layout->addLayout(legends);
  layout->addWidget(heading);
  layout->addWidget(FStatistics, 2);
  layout->addLayout(buttons);
  // An explicit hide keeps the panel from appearing along with its parent; ShowPanel brings it up.
  hide();
}

// The function is called later, on each paint, so whatever it refers to must live as long as it is
// set here.
void TDiagnosticsPanel::SetSources(std::function<TDiagnosticSources()> sources) {
  FPlot->SetSources(std::move(sources));
  PlotChanged();
}

// update() only queues a paint, and several calls before the next one are merged, so this is cheap
// to call often.
void TDiagnosticsPanel::PlotChanged() { FPlot->update(); }

void TDiagnosticsPanel::ClearStatistics() { FStatistics->clear(); }

void TDiagnosticsPanel::AddStatistic(const QString& line) { FStatistics->addItem(line); }

QString TDiagnosticsPanel::DiagnosticsText() const {
  QString text;
  // Every line ends in CR LF, the last one included; an empty list gives an empty text.
  for (int i = 0; i < FStatistics->count(); ++i) text += FStatistics->item(i)->text() + "\r\n";
  return text;
}

void TDiagnosticsPanel::CopyDiagnostics() { QGuiApplication::clipboard()->setText(DiagnosticsText()); }

void TDiagnosticsPanel::ShowPanel() {
  show();
  raise();
  FCloseButton->setFocus();
}

void TDiagnosticsPanel::keyPressEvent(QKeyEvent* event) {
  // Close is the panel's default button.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Goes through the button's own connection, so the keys hide the panel and emit Closed just as
    // a mouse click does.
    FCloseButton->click();
    return;
  }
  QFrame::keyPressEvent(event);
}
