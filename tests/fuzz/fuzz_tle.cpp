// Arbitrary text into the element set reader: it must refuse it with a
// message naming the source and a line, or give sets whose fields are in
// their ranges. Every set it gives is propagated a day either side: the model
// may refuse it or give up, but never return a position that is not a number.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "orbit/Sgp4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<TTwoLineElements> sets;
  try {
    sets = ParseTwoLineElements(text, "fuzz.tle");
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).rfind("fuzz.tle, line ", 0) != 0) std::abort();
    return 0;
  }
  for (const TTwoLineElements& set : sets) {
    if (!(set.Eccentricity >= 0 && set.Eccentricity < 1) || !(set.MeanMotionRevPerDay > 0) ||
        !(set.InclinationDeg >= 0 && set.InclinationDeg <= 180))
      std::abort();
    try {
      const TSgp4Propagator propagator(set);
      for (double minutes : {-1440.0, -90.0, 0.0, 45.0, 1440.0}) {
        try {
          const TOrbitState s = propagator.AtMinutes(minutes);
          if (!std::isfinite(s.PositionKm.X + s.PositionKm.Y + s.PositionKm.Z + s.VelocityKmPerS.X +
                             s.VelocityKmPerS.Y + s.VelocityKmPerS.Z))
            std::abort();
        } catch (const TPropagationError&) {
        }
      }
    } catch (const TPropagationError&) {
      std::abort();  // the constructor refuses with a plain runtime_error
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
