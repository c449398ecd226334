// The main window's dialogs and readouts are not built yet: each operation
// is the one place its dialog will be opened from. The readouts are cleared
// where the window asks for it.

#include "ui/MainFormDialogs.h"

#include "ui/MainForm.h"

TMainFormDialogs::TMainFormDialogs(TFormMain& form) : FForm(form) {}
TMainFormDialogs::~TMainFormDialogs() = default;

void TMainFormDialogs::ViewDiagnostics() {}
void TMainFormDialogs::ViewSignalLevel() {}
void TMainFormDialogs::OverlayOptions() {}
void TMainFormDialogs::ViewColourMap() {}
void TMainFormDialogs::About() {}
std::optional<int32_t> TMainFormDialogs::UserSampleRate(int32_t) { return std::nullopt; }

void TMainFormDialogs::StatisticsCleared() {}
void TMainFormDialogs::StatisticsLine(const std::string&) {}
void TMainFormDialogs::DiagnosticsChanged() {}

void TMainFormDialogs::PictureMouseMoved(int, int) {}
void TMainFormDialogs::PictureMouseLeft() {}
void TMainFormDialogs::TabShown(int) {
  FForm.TemperatureReadout().clear();
  FForm.SnrReadout().clear();
}
void TMainFormDialogs::TemperatureReadoutClicked() {}
