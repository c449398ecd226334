#pragma once

// A land/sea scene along a predicted NOAA pass (Options::ElementsFile): each
// word of each line shows land or sea as the map's coastlines have it at the
// place the radiometer looks at then, with the ground truth of where chosen
// words look.

#include <vector>

#include "Synth.h"

namespace synth {

// Throws SynthError for an unreadable element set file or map, a satellite
// not in the file, or a missing start time.
PassTruth MakePassTruth(const Options& options, const std::vector<LineTruth>& lines, double trueRate);

// Video levels of the scene: visible land bright and sea dark; in the
// thermal channel the land cooler (brighter) than the sea, each with a
// texture of its own, so that the two halves of a line differ.
Image VisiblePassScene(const Image& land);
Image ThermalPassScene(const Image& land);

}  // namespace synth
