#pragma once

// The readouts, the diagnostics panel and the small dialogs of the main
// window. The main window owns one TMainFormDialogs and routes each menu
// item that opens a dialog, and each notification that a readout or the
// diagnostics panel shows, to exactly one of these operations.

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

class TFormMain;

class TMainFormDialogs : public QObject {
  Q_OBJECT

public:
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

private:
  TFormMain& FForm;
};
