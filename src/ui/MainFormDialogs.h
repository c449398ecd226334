#pragma once

// The readouts, the diagnostics panel and the small dialogs of the main
// window. The main window owns one TMainFormDialogs and routes each menu
// item that opens a dialog, and each notification that a readout or the
// diagnostics panel shows, to exactly one of these operations.

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/DiagnosticPlot.h"
#include "controller/Readouts.h"

class TAboutBoxQMR1;
class TDiagnosticsPanel;
class TFormColourMap;
class TFormMain;
class TFormOverlayOptions;
class TFormSignalLevel;
class TFormUserSampleRate;

class TMainFormDialogs : public QObject {
  Q_OBJECT

public:
  // Creates the dialogs once, and the diagnostics panel as a page of the
  // window's picture area.
  explicit TMainFormDialogs(TFormMain& form);
  ~TMainFormDialogs() override;

  // Menu items.
  void ViewDiagnostics();  // "View &diagnostics ...": the panel, focus on its Close button
  void ViewSignalLevel();  // "View wave signal level ...": the signal-level window, modal
  void OverlayOptions();   // "Overlay ...": the overlay options dialog
  void ViewColourMap();    // "View colour map...": the colour-map viewer, modal
  void About();            // "&About Orbitview...": the about box, modal
  // "User...": the user sample-rate dialog opened with the current rate (Hz);
  // the rate on OK, empty on Cancel.
  std::optional<int32_t> UserSampleRate(int32_t current);

  // The diagnostics list and plot.
  void StatisticsCleared();
  void StatisticsLine(const std::string& text);
  void DiagnosticsChanged();

  // Readouts: the mouse over picture pixel (x, y) of the picture shown, or
  // off the picture; a tab was shown (both readouts are then cleared).
  void PictureMouseMoved(int x, int y);
  void PictureMouseLeft();
  void TabShown(int index);
  void TemperatureReadoutClicked();

  // The windows, for the window's tests.
  TDiagnosticsPanel& DiagnosticsPanel() { return *FDiagnostics; }
  TFormSignalLevel& SignalLevelForm() { return *FSignalLevel; }
  TFormColourMap& ColourMapForm() { return *FColourMap; }
  TFormOverlayOptions& OverlayOptionsForm() { return *FOverlayOptions; }
  TFormUserSampleRate& UserSampleRateForm() { return *FUserSampleRate; }
  TAboutBoxQMR1& AboutBox() { return *FAbout; }

private:
  void ShowReadouts();

  // What the diagnostics plot draws, copied from the controller whenever its
  // analysis results change: the plot paints from the copy, also while a
  // command runs on the worker.
  struct TDiagnosticsCopy {
    std::vector<float> AverageLine, FoldedSignal, FoldedTonePower, Autocorrelation;
    TDiagnosticSources Sources;
  };
  void CopyDiagnostics();

  TFormMain& FForm;
  TDiagnosticsCopy FDiagnosticsCopy;
  TPictureReadouts FReadouts;
  TDiagnosticsPanel* FDiagnostics;  // a page of the picture area, owned by it
  std::unique_ptr<TFormSignalLevel> FSignalLevel;
  std::unique_ptr<TFormColourMap> FColourMap;
  std::unique_ptr<TFormOverlayOptions> FOverlayOptions;
  std::unique_ptr<TFormUserSampleRate> FUserSampleRate;
  std::unique_ptr<TAboutBoxQMR1> FAbout;
};
