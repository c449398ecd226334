#pragma once

// Line layouts of the eight formats: what each transmitted line holds, as
// video levels over time. Making a layout also fills the parts of the ground
// truth that follow from it (layout description, pictures, the picture row of
// every line, the NOAA telemetry and temperatures, the Meteosat header).

#include <memory>

#include "LineRuns.h"
#include "Synth.h"

namespace synth {

class LineLayout {
public:
  virtual ~LineLayout() = default;
  // The video of transmission line `line` (0 .. the count given at making).
  virtual void BuildLine(int line, LineRuns& runs) const = 0;
};

double LinesPerSecondOf(Format format);

// truth.Lines must already hold one entry per line (numbers and starts);
// this sets their picture rows.
std::unique_ptr<LineLayout> MakeLayout(const Options& options, Truth& truth);

// The NOAA APT layout (NoaaLayout.cpp).
std::unique_ptr<LineLayout> MakeNoaaLayout(const Options& options, Truth& truth);

}  // namespace synth
