#include "noaa/ChannelIdentification.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "noaa/SignalNOAAapt.h"
#include "noaa/Telemetry.h"

namespace noaa {
namespace {

constexpr std::array<int32_t, 16> NoiseLimits = {300, 300, 300, 350, 400, 450, 550, 600,
                                                 300, 500, 500, 500, 500, 300, 300, 300};
// Calibrated levels: a row's channel B space view above this carries signal.
constexpr int32_t SpaceBSignalLevel = 4096;
// Space A views at or above this are the bright (infrared) kind.
constexpr int32_t BrightSpaceLevel = 4096;
// Below this a space A view counts towards the visible channel's dark level.
constexpr int32_t VisibleSpaceCeiling = 8192;
// A frame whose mean space A level is above this shows sensor 3.
constexpr double Sensor3SpaceLevel = 6144.0;

struct TSum {
  double Sum = 0.0;
  int Count = 0;
  void Add(double v) {
    Sum += v;
    ++Count;
  }
  double Mean() const { return Count > 0 ? Sum / Count : 0.0; }
};

bool NextToMinuteMarker(int y, int minuteMarkerLine) {
  const int r = (y + 3 * MinuteMarkerPeriod - minuteMarkerLine) % MinuteMarkerPeriod;
  return r >= MinuteMarkerPeriod - 2 || r <= 1;
}

bool SpaceAAccepted(const TNoaaLineStats& r, int frame, int s) {
  if (r.SpaceAMean < BrightSpaceLevel) return r.SpaceAStdDev < 300 * s;
  return r.SpaceAStdDev < 2500 * s || (r.SpaceAStdDev < 3000 * s && frame == 0);
}

// The first frame after `from` whose mean is above (above = true) or below
// the sensor 3 level; frames.size() when there is none.
size_t FirstFrameAfter(const std::vector<double>& frames, size_t from, bool above) {
  for (size_t f = from + 1; f < frames.size(); ++f) {
    const bool found = above ? frames[f] > Sensor3SpaceLevel : frames[f] < Sensor3SpaceLevel;
    if (found) return f;
  }
  return frames.size();
}

void DecideContent(const std::vector<double>& frameMean, const std::vector<int>& frameCount,
                   int q, int h, TChannelIdentification& id) {
  id.SwitchLine = -1;
  const auto hasRows = [&](size_t f) { return frameCount[f] > 0; };
  size_t first = frameMean.size(), last = 0;
  for (size_t f = 0; f < frameMean.size(); ++f) {
    if (!hasRows(f)) continue;
    first = std::min(first, f);
    last = f;
  }
  if (first == frameMean.size()) {
    id.Content = caAllSensor2;
    return;
  }
  const bool anyBright = std::any_of(frameMean.begin(), frameMean.end(),
                                     [](double m) { return m > Sensor3SpaceLevel; });
  if (!anyBright) {
    id.Content = frameMean[(first + last) / 2] < Sensor3SpaceLevel ? caAllSensor2 : caAllSensor3;
    return;
  }
  const bool startsDark = frameMean[first] < Sensor3SpaceLevel;
  // Frame f covers rows (f - 1) x 128 + q .. f x 128 + q - 1, so the switch
  // is the first row of the first frame of the second kind.
  const size_t k = FirstFrameAfter(frameMean, first, startsDark);
  const int line = std::max(0, (int(k) - 1) * WedgeFrameLines + q);
  if (k < frameMean.size() && line <= h - 1) {
    id.Content = startsDark ? caSensor2Then3 : caSensor3Then2;
    id.SwitchLine = line;
  } else {
    id.Content = startsDark ? caAllSensor2 : caAllSensor3;
  }
}

}  // namespace

int32_t WedgeNoiseLimit(int wedge) { return NoiseLimits[size_t(std::clamp(wedge, 1, 16) - 1)]; }

int NoiseLimitFactor(int32_t summedNoise) {
  // Half the summed noise is one stretch's; the limit allows half as much again.
  constexpr int32_t Smallest = *std::min_element(NoiseLimits.begin(), NoiseLimits.end());
  return int((3 * int64_t(std::max(summedNoise, 0)) / 4 + Smallest - 1) / Smallest);
}

TChannelIdentification IdentifyChannelA(std::span<const TNoaaLineStats> records, int wedgePhase,
                                        int minuteMarkerLine, int s,
                                        const TTrustedRows& rows) {
  TChannelIdentification id;
  const int h = int(records.size());
  const int p = wedgePhase;
  const int q = (p + 64) % WedgeFrameLines;  // first row (mod 128) of wedge 1
  std::array<TSum, 17> wedgeA{}, wedgeB{};
  TSum visibleSpace, spaceB;
  const size_t frames = size_t(h / WedgeFrameLines + 3);
  std::vector<double> frameSum(frames, 0.0), frameMean(frames, 0.0);
  std::vector<int> frameCount(frames, 0);

  for (int y = std::max(rows.First, 0); y < std::min(rows.End, h); ++y) {
    const TNoaaLineStats& r = records[y];
    const int w = ((y + WedgeFrameLines - p) / WedgeLines + 8) % 16 + 1;
    const int f = (y + WedgeFrameLines - q) / WedgeFrameLines;
    if (r.SpaceBMean > SpaceBSignalLevel) {
      const int32_t limit = WedgeNoiseLimit(w) * s;
      if (r.TelemetryAStdDev < limit) wedgeA[w].Add(r.TelemetryAMean);
      if (r.TelemetryBStdDev < limit) wedgeB[w].Add(r.TelemetryBMean);
    }
    if (!NextToMinuteMarker(y, minuteMarkerLine) && SpaceAAccepted(r, f, s)) {
      frameSum[f] += r.SpaceAMean;
      ++frameCount[f];
      if (r.SpaceAMean < VisibleSpaceCeiling) visibleSpace.Add(r.SpaceAMean);
    }
    if (std::abs(y % MinuteMarkerPeriod - minuteMarkerLine) > 3 && r.SpaceBStdDev < 500 * s)
      spaceB.Add(r.SpaceBMean);
  }

  id.VisibleSpaceLevel = visibleSpace.Mean();
  for (size_t f = 0; f < frames; ++f)
    frameMean[f] = frameCount[f] > 0 ? frameSum[f] / frameCount[f] : 0.0;
  DecideContent(frameMean, frameCount, q, h, id);

  id.ChannelBSpaceLevel = spaceB.Count > 0 ? spaceB.Mean() : 16320.0;
  bool complete = spaceB.Count > 0;
  for (int w = 1; w <= 16; ++w) {
    id.WedgeA[w] = float(wedgeA[w].Mean());
    id.WedgeB[w] = float(wedgeB[w].Mean());
    complete = complete && wedgeA[w].Count > 0 && wedgeB[w].Count > 0;
  }
  id.Complete = complete;
  return id;
}

const char* ChannelAContentText(TChannelAContent content) {
  switch (content) {
    case caAllSensor2: return "NOAA: Chan A is all sensor 2";
    case caAllSensor3: return "NOAA: Chan A is all sensor 3";
    case caSensor2Then3: return "NOAA: Chan A is sensor 2 then sensor 3";
    case caSensor3Then2: return "NOAA: Chan A is sensor 3 then sensor 2";
  }
  return "";
}

}  // namespace noaa
