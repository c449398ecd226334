/*
 * Connects the main window to its dialogs, its diagnostics page and the two readouts in its strip.
 * A dialog is filled from the controller just before it opens modally, and what the user accepted
 * goes back to the settings or to the caller. The diagnostics page instead draws from a copy of
 * the controller's series, which is renewed on each change notification. Mouse moves, tab changes
 * and clicks update one shared readout state, which is then written to the window's labels.
 */
#include "ui/MainFormDialogs.h"

#include <QStackedWidget>


#include "controller/DiagnosticPlot.h"
#include "decoder/SignalVideoDecode.h"
#include "overlay/OverlayOptions.h"
#include "ui/AboutBox.h"
#include "ui/ColourMapForm.h"
#include "ui/DiagnosticsPanel.h"
#include "ui/MainForm.h"
#include "ui/OverlayOptionsForm.h"
#include "ui/SignalLevelForm.h"
#include "ui/UserSampleRate.h"

// The panel is created without a parent and passes to the picture area, whose stack then owns it.
// The dialogs belong to this object, with the window as their parent. The form's controller and
// picture area must already exist, because the body uses both.
TMainFormDialogs::TMainFormDialogs(TFormMain& form)
    : FForm(form),
      FDiagnostics(new TDiagnosticsPanel),
      FSignalLevel(std::make_unique<TFormSignalLevel>(&form)),
      FColourMap(std::make_unique<TFormColourMap>(&form)),
      FOverlayOptions(std::make_unique<TFormOverlayOptions>(&form)),
      FUserSampleRate(std::make_unique<TFormUserSampleRate>(&form)),
      FAbout(std::make_unique<TAboutBoxQMR1>(&form)) {
  FForm.PictureArea().addWidget(FDiagnostics);
  FDiagnostics->CloseButton()->setProperty(TFormMain::HelpContextProperty,
                                           TDiagnosticsPanel::CloseHelpContext);
  // Filled before the panel gets its source callback, so the first request already finds data.
  CopyDiagnostics();
  FDiagnostics->SetSources([this] { return FDiagnosticsCopy.Sources; });
  connect(FDiagnostics, &TDiagnosticsPanel::Closed, this,
          [this] { FForm.PictureArea().setCurrentIndex(0); });
  connect(FSignalLevel.get(), &TFormSignalLevel::HelpRequested, this,
          [this](int context) { FForm.ShowHelp(context); });
}

TMainFormDialogs::~TMainFormDialogs() = default;

void TMainFormDialogs::ViewDiagnostics() {
  FForm.PictureArea().setCurrentWidget(FDiagnostics);
  FDiagnostics->ShowPanel();
}

void TMainFormDialogs::ViewSignalLevel() {
  TProcessingController& c = FForm.Controller();
  FSignalLevel->SetHistogram(c.DecodeRun().Decoder().GetHistogram());
  FSignalLevel->SetDecodeFormat(c.DecodeRun().Decoder().DecodeParameters());
  FSignalLevel->SetFileStem(c.Source().Stem);
  FForm.PlaceBelowTabs(*FSignalLevel);
  FSignalLevel->exec();
}

void TMainFormDialogs::OverlayOptions() {
  TProcessingController& c = FForm.Controller();
  FOverlayOptions->SetOptions(OverlayOptionsFrom(c.Settings()), c.Overlay().Caption);
  FForm.PlaceBelowTabs(*FOverlayOptions);
  // Cancel returns before anything is stored, so settings, caption and picture stay as they were.
  if (FOverlayOptions->exec() != QDialog::Accepted) return;
  StoreOverlayOptions(FOverlayOptions->Options(), c.Settings());
  // An empty optional keeps the present caption.
  if (const std::optional<std::string> caption = FOverlayOptions->EditedCaption()) c.Overlay().Caption = *caption;
  c.ComposeOverlays();
  // The tab decides whether its picture shows the overlay.
  FForm.ShowTab(FForm.CurrentTab());
}

void TMainFormDialogs::ViewColourMap() {
  const TProcessingController& c = FForm.Controller();
  const int index = c.CurrentColourMapIndex();
  // The sign is tested before the cast, since -1 as size_t would be a huge number. With three
  // maps, index 2 is shown, while -1 and 3 reach the else branch and show no map.
  if (index >= 0 && size_t(index) < c.ColourMaps().size()) {
    const TColourMapping& mapping = c.ColourMaps()[size_t(index)];
    FColourMap->SetColourMap(mapping.Bitmap.get(), mapping.Name);
  } else {
    FColourMap->SetColourMap(nullptr, "");
  }
  FColourMap->SetInCelsius(FForm.Controller().Settings().TemperatureInCelsius.Value());
  FForm.PlaceBelowTabs(*FColourMap);
  FColourMap->exec();
}

void TMainFormDialogs::About() { FAbout->exec(); }

// Cancel gives an empty optional, which the caller can tell apart from a confirmed rate equal to
// the current one.
std::optional<int32_t> TMainFormDialogs::UserSampleRate(int32_t current) {
  FUserSampleRate->SetRate(current);
  if (FUserSampleRate->exec() != QDialog::Accepted) return std::nullopt;
  return FUserSampleRate->Rate();
}

void TMainFormDialogs::StatisticsCleared() { FDiagnostics->ClearStatistics(); }

void TMainFormDialogs::StatisticsLine(const std::string& text) {
  FDiagnostics->AddStatistic(QString::fromStdString(text));
}

void TMainFormDialogs::CopyDiagnostics() {
  const TDiagnosticSources from = DiagnosticSourcesOf(FForm.Controller());
  TDiagnosticsCopy& copy = FDiagnosticsCopy;
  copy.AverageLine.assign(from.AverageLine.begin(), from.AverageLine.end());
  copy.FoldedSignal.assign(from.FoldedSignal.begin(), from.FoldedSignal.end());
  copy.FoldedTonePower.assign(from.FoldedTonePower.begin(), from.FoldedTonePower.end());
  copy.Autocorrelation.assign(from.Autocorrelation.begin(), from.Autocorrelation.end());
  // This takes over every field, the four series included, so setting those to the copy's own
  // buffers has to come after it.
  copy.Sources = from;
  copy.Sources.AverageLine = copy.AverageLine;
  copy.Sources.FoldedSignal = copy.FoldedSignal;
  copy.Sources.FoldedTonePower = copy.FoldedTonePower;
  copy.Sources.Autocorrelation = copy.Autocorrelation;
}

// The copy is renewed first because the panel reads it through the callback set in the
// constructor.
void TMainFormDialogs::DiagnosticsChanged() {
  CopyDiagnostics();
  FDiagnostics->PlotChanged();
}

void TMainFormDialogs::PictureMouseMoved(int x, int y) {
  TProcessingController& c = FForm.Controller();
  const TExtBitmap* shown = FForm.ShownPicture();
  if (!shown) {
    // In batch mode the last readings stay when no picture is shown.
    if (!c.BatchMode()) FReadouts.Clear();
  } else {
    FReadouts.MouseMoved(ReadoutSourcesOf(c), shown->Width(), shown->Height(), x, y,
                         c.Settings().TemperatureInCelsius.Value());
  }
  ShowReadouts();
}

// The readouts keep what they read until the mouse is over the picture again.
void TMainFormDialogs::PictureMouseLeft() {}

// The old readings belong to the picture shown before, so they go whichever tab was chosen.
void TMainFormDialogs::TabShown(int) {
  FReadouts.Clear();
  ShowReadouts();
}

void TMainFormDialogs::TemperatureReadoutClicked() {
  // Passes the setting itself, where PictureMouseMoved passes only its value.
  FReadouts.TemperatureClicked(FForm.Controller().Settings().TemperatureInCelsius);
  ShowReadouts();
}

void TMainFormDialogs::ShowReadouts() {
  FForm.TemperatureReadout().setText(QString::fromStdString(FReadouts.Temperature()));
  FForm.SnrReadout().setText(QString::fromStdString(FReadouts.Snr()));
}
