#pragma once

// The built-in scene of the Okean-O formats: a side-looking radar picture of
// the sea. The radar sees the sea dark, brighter where the wind roughens it,
// nearly black in calm water (slicks, the lee of the coast), and the land
// bright, its slopes facing the radar saturated. Depends only on its size.

#include "Synth.h"

namespace synth {

Image RadarSeaScene(int width, int height);

}  // namespace synth
