#pragma once

// The pass listing (--passes): the coming passes of the satellites of an
// element set file over the station, as a plain table a station operator
// plans recordings with. It runs without the window and reads no recording.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "orbit/PassPrediction.h"

struct TProgramOptions;

struct TListedPass {
  std::string Satellite;  // the set's name, or "catalog number N"
  TPass Pass;
};

// The passes of every satellite in sets (each by its set nearest the span's
// middle), in AOS order. A pass in progress at the start is not among them.
std::vector<TListedPass> ListPasses(const std::vector<TTwoLineElements>& sets, const TGeodetic& station,
                                    double fromJulianDate, double toJulianDate);

// The satellites in view at the span's start (whose pass is not listed).
struct TInViewNote {
  std::string Satellite;
  TInViewAtStart InView;
};
std::vector<TInViewNote> InViewNotes(const std::vector<TTwoLineElements>& sets, const TGeodetic& station,
                                     double fromJulianDate, double toJulianDate);

// The table: a heading naming the station and the span, then one row per
// pass (AOS, LOS, duration, maximum elevation and its time, direction, the
// azimuths at AOS and LOS), then a line for each satellite in view at the
// start.
std::string PassTable(const std::vector<TListedPass>& passes, const std::vector<TInViewNote>& inView,
                      const TGeodetic& station, int64_t fromUnixSeconds, double hours);

// The listing as the program's option asks it, of every satellite in the
// file or of the --satellite only: exit 2 (usage) without --tle or
// --station or with a satellite the file does not hold, 3 when the file
// cannot be read as element sets, else 0.
int RunPassListing(const TProgramOptions& options, std::FILE* out, std::FILE* err);
