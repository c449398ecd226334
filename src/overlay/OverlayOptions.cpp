/*
 * Carries the overlay settings between the persisted store and a plain TOverlayOptions, and
 * computes where the overlay sits over the picture. Offsets start from ResetOverlayOffsets and are
 * then moved by StepOverlay, which returns the changed copy for the caller to keep.
 */
#include "overlay/OverlayOptions.h"

#include "settings/RegistryVariables.h"

TOverlayOptions OverlayOptionsFrom(const TPersistedSettings& settings) {
  TOverlayOptions options;
  options.Grid = settings.OvlGrid.Value();
  options.GridColour = settings.OvlGridColour.Value();
  options.Boundary = settings.OvlBoundary.Value();
  options.BoundaryColour = settings.OvlBoundaryColour.Value();
  options.TextLocation = settings.OvlTextLocation.Value();
  options.Font.Name = settings.OvlFontName.Value();
  options.Font.Size = settings.OvlFontSize.Value();
  options.Font.Colour = settings.OvlFontColour.Value();
  return options;
}

// Must cover the same fields as OverlayOptionsFrom, or a changed option would be lost on the next
// read.
void StoreOverlayOptions(const TOverlayOptions& options, TPersistedSettings& settings) {
  settings.OvlGrid.SetValue(options.Grid);
  settings.OvlGridColour.SetValue(options.GridColour);
  settings.OvlBoundary.SetValue(options.Boundary);
  settings.OvlBoundaryColour.SetValue(options.BoundaryColour);
  settings.OvlTextLocation.SetValue(options.TextLocation);
  settings.OvlFontName.SetValue(options.Font.Name);
  settings.OvlFontSize.SetValue(options.Font.Size);
  settings.OvlFontColour.SetValue(options.Font.Colour);
}

// Phases 0, 1 and 2 give firstCleanLine plus 2, 1 and 120, so the vertical offset always exceeds
// firstCleanLine.
TOverlayOffsets ResetOverlayOffsets(int32_t minuteMarkerLine, int32_t firstCleanLine) {
  // (m + 238) mod 120 is (m - 2) mod 120 without a negative dividend.
  return {firstCleanLine + OverlayMinuteRows - (minuteMarkerLine + 238) % OverlayMinuteRows, 4};
}

// Nothing is clamped: northbound, osMinuteUp takes a vertical offset of 130 to 10 and then to
// -110, and ComposeOverlay skips the rows that fall outside the overlay.
TOverlayOffsets StepOverlay(TOverlayOffsets offsets, TOverlayStep step, bool northbound) {
  const int32_t sign = northbound ? -1 : 1;
  switch (step) {
    case osLeft: offsets.Horizontal += sign; break;
    case osRight: offsets.Horizontal -= sign; break;
    case osUp: offsets.Vertical += sign; break;
    case osDown: offsets.Vertical -= sign; break;
    case osMinuteUp: offsets.Vertical += sign * OverlayMinuteRows; break;
    case osMinuteDown: offsets.Vertical -= sign * OverlayMinuteRows; break;
  }
  return offsets;
}
