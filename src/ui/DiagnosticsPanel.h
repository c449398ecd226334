#pragma once

// The diagnostics panel over the picture area: the diagnostic plot of the
// last run with its four legends, the statistics list of everything the
// controller reported, a button that copies the list and one that hides the
// panel. It never blocks the rest of the window.

#include <QFrame>
#include <QWidget>
#include <array>
#include <functional>

#include "controller/DiagnosticPlot.h"

class QLabel;
class QListWidget;
class QPushButton;

// The plot's canvas: laid out for its current size at every paint, so it
// scales with the panel.
class TDiagnosticPlotBox : public QWidget {
  Q_OBJECT
public:
  explicit TDiagnosticPlotBox(QWidget* parent = nullptr);
  // Where the plot's data come from at paint time; none draws nothing.
  void SetSources(std::function<TDiagnosticSources()> sources) { FSources = std::move(sources); }
  // Legends to fill while painting (the panel's labels).
  void SetLegends(const std::array<QLabel*, TDiagnosticPlot::Legends>& legends) { FLegends = legends; }
  // The plot as the last paint laid it out.
  const TDiagnosticPlot& LastPlot() const { return FLastPlot; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void ShowLegends();

  std::function<TDiagnosticSources()> FSources;
  std::array<QLabel*, TDiagnosticPlot::Legends> FLegends{};
  TDiagnosticPlot FLastPlot;
};

class TDiagnosticsPanel : public QFrame {
  Q_OBJECT
public:
  static constexpr int CloseHelpContext = 190;

  explicit TDiagnosticsPanel(QWidget* parent = nullptr);

  void SetSources(std::function<TDiagnosticSources()> sources);
  // The analysis results behind the plot have changed: paint it again.
  void PlotChanged();

  void ClearStatistics();
  void AddStatistic(const QString& line);
  // Every line of the list followed by CR LF, as one text.
  QString DiagnosticsText() const;

  // Shows the panel over its parent and puts the focus on Close.
  void ShowPanel();

  TDiagnosticPlotBox* PaintBoxDiagnostics() const { return FPlot; }
  QListWidget* Statistics() const { return FStatistics; }
  QLabel* LabelSignal(int i) const { return FLegends[size_t(i)]; }  // 0 .. 3
  QPushButton* CopyButton() const { return FCopyButton; }
  QPushButton* CloseButton() const { return FCloseButton; }

public slots:
  // Puts DiagnosticsText() on the clipboard.
  void CopyDiagnostics();

signals:
  // Close hid the panel.
  void Closed();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  TDiagnosticPlotBox* FPlot;
  std::array<QLabel*, TDiagnosticPlot::Legends> FLegends{};
  QListWidget* FStatistics;
  QPushButton* FCopyButton;
  QPushButton* FCloseButton;
};
