#include "orbit/PassPrediction.h"

#include <cmath>

namespace {

// Sampling of the elevation: a low orbit's shortest visible passes last a
// minute or two; a pass that only grazes the horizon between two samples is
// found from the samples' peak below it.
constexpr double SampleStepDays = 20.0 / SecondsPerDay;
constexpr double GrazingPeakDeg = -3.0;   // a sampled peak below the horizon but above this is looked at closely
constexpr double TimeResolutionDays = 0.05 / SecondsPerDay;
// A set pass's LOS is looked for this far after the span.
constexpr double LosSearchDays = 1.0;

class TElevationFunction {
public:
  TElevationFunction(const TSgp4Propagator& propagator, const TGeodetic& station)
      : FPropagator(propagator), FStation(station) {}
  double operator()(double julianDate) const { return LookAnglesAt(FPropagator, FStation, julianDate).ElevationDeg; }

private:
  const TSgp4Propagator& FPropagator;
  const TGeodetic& FStation;
};

// The time within below .. above (elevation below and above the horizon, in
// either order of time) where the satellite crosses the horizon.
double HorizonCrossing(const TElevationFunction& elevation, double below, double above) {
  while (std::fabs(above - below) > TimeResolutionDays) {
    const double middle = 0.5 * (below + above);
    (elevation(middle) > 0.0 ? above : below) = middle;
  }
  return 0.5 * (below + above);
}

// The highest point within from .. to, where the elevation has one peak.
double PeakTime(const TElevationFunction& elevation, double from, double to) {
  const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
  double a = from, b = to;
  double c = b - golden * (b - a), d = a + golden * (b - a);
  double ec = elevation(c), ed = elevation(d);
  while (b - a > TimeResolutionDays) {
    if (ec > ed) {
      b = d;
      d = c;
      ed = ec;
      c = b - golden * (b - a);
      ec = elevation(c);
    } else {
      a = c;
      c = d;
      ec = ed;
      d = a + golden * (b - a);
      ed = elevation(d);
    }
  }
  return 0.5 * (a + b);
}

// Fills in a pass from its AOS and LOS: the highest point (around the best
// sample, so that a long pass with several peaks finds its highest) and the
// direction there.
TPass DescribePass(const TSgp4Propagator& propagator, const TGeodetic& station, const TElevationFunction& elevation,
                   double aos, double los) {
  TPass pass;
  pass.AosJulianDate = aos;
  pass.LosJulianDate = los;
  double best = aos, bestElevation = -90.0;
  for (double t = aos; t < los; t += SampleStepDays)
    if (const double e = elevation(t); e > bestElevation) {
      best = t;
      bestElevation = e;
    }
  const double peak = PeakTime(elevation, std::max(aos, best - SampleStepDays), std::min(los, best + SampleStepDays));
  pass.MaxElevationJulianDate = peak;
  pass.MaxElevationDeg = elevation(peak);
  pass.Northbound = propagator.AtJulianDate(peak).VelocityKmPerS.Z > 0.0;
  pass.AosAzimuthDeg = LookAnglesAt(propagator, station, aos).AzimuthDeg;
  pass.LosAzimuthDeg = LookAnglesAt(propagator, station, los).AzimuthDeg;
  return pass;
}

// From t, a time in view, sample on to the first time below the horizon
// and give the crossing; nullopt when it is still up after limit.
std::optional<double> SettingAfter(const TElevationFunction& elevation, double t, double limit) {
  double lastUp = t;
  for (t += SampleStepDays; elevation(t) > 0.0; t += SampleStepDays) {
    if (t > limit) return std::nullopt;
    lastUp = t;
  }
  return HorizonCrossing(elevation, t, lastUp);
}

}  // namespace

TLookAngles LookAnglesAt(const TSgp4Propagator& propagator, const TGeodetic& station, double julianDateUtc) {
  return LookAngles(station, TemeToEarthFixed(propagator.AtJulianDate(julianDateUtc).PositionKm, julianDateUtc));
}

std::vector<TPass> PredictPasses(const TTwoLineElements& elements, const TGeodetic& station, double fromJulianDate,
                                 double toJulianDate) {
  std::vector<TPass> passes;
  const TSgp4Propagator propagator(elements);
  const TElevationFunction elevation(propagator, station);
  const auto add = [&](double aos, double los) {
    if (aos >= fromJulianDate && aos < toJulianDate) passes.push_back(DescribePass(propagator, station, elevation, aos, los));
  };
  try {
    // Three samples in turn: before, previous, e at t.
    double previousTime = fromJulianDate, previous = elevation(fromJulianDate), before = previous;
    for (double t = fromJulianDate + SampleStepDays; previousTime < toJulianDate; t += SampleStepDays) {
      const double e = elevation(t);
      if (previous <= 0.0 && e > 0.0) {
        // Risen: follow the pass until it sets.
        const double aos = HorizonCrossing(elevation, previousTime, t);
        const std::optional<double> los = SettingAfter(elevation, t, toJulianDate + LosSearchDays);
        if (!los) return passes;  // it never sets
        add(aos, *los);
        // Go on from the first sample after the LOS; the one before it was up,
        // so there is no peak below the horizon there.
        t = *los + SampleStepDays;
        before = 90.0;
        previous = elevation(t);
        previousTime = t;
        continue;
      }
      if (previous <= 0.0 && e <= 0.0 && previous > before && previous > e && previous > GrazingPeakDeg) {
        // A peak just under the horizon in the samples: the real one may be above it.
        const double peak = PeakTime(elevation, previousTime - SampleStepDays, t);
        if (elevation(peak) > 0.0)
          add(HorizonCrossing(elevation, previousTime - SampleStepDays, peak), HorizonCrossing(elevation, t, peak));
      }
      before = previous;
      previous = e;
      previousTime = t;
    }
  } catch (const TPropagationError&) {
    // The model ends the orbit here; the passes before stand.
  }
  return passes;
}

std::optional<TInViewAtStart> InViewAtStart(const TTwoLineElements& elements, const TGeodetic& station,
                                            double fromJulianDate, double toJulianDate) {
  try {
    const TSgp4Propagator propagator(elements);
    const TElevationFunction elevation(propagator, station);
    TInViewAtStart inView;
    inView.Look = LookAnglesAt(propagator, station, fromJulianDate);
    if (inView.Look.ElevationDeg <= 0.0) return std::nullopt;
    inView.LosJulianDate = SettingAfter(elevation, fromJulianDate, toJulianDate + LosSearchDays);
    return inView;
  } catch (const TPropagationError&) {
    return std::nullopt;
  }
}
