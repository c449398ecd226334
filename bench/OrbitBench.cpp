// Orbit propagation: one SGP4 position of a low orbit and one SDP4 position
// of a half-day resonant orbit a week from its epoch (the resonance is
// integrated from the epoch on every call), and a day's pass prediction for
// one satellite over one station. Items are positions (or passes).

#include <benchmark/benchmark.h>

#include "orbit/PassPrediction.h"

namespace {

// A NOAA-like low orbit and a Molniya, with their checksums.
const char* const LowOrbit = "NOAA 19\n"
                             "1 33591U 09005A   16223.45833333  .00000072  00000-0  64200-4 0  9996\n"
                             "2 33591  99.1297 192.6602 0013901 101.2218 259.0471 14.12036874387445\n";
const char* const Molniya = "MOLNIYA 2-14\n"
                            "1 08195U 75081A   16223.33215444  .00000099  00000-0  11873-3 0  8130\n"
                            "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656\n";

TTwoLineElements Elements(const char* text) { return ParseTwoLineElements(text, "bench").at(0); }

void Propagate(benchmark::State& state, const char* text, double minutes) {
  const TSgp4Propagator propagator(Elements(text));
  double t = minutes;
  for (auto _ : state) {
    benchmark::DoNotOptimize(propagator.AtMinutes(t));
    t += 1e-3;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Sgp4LowOrbit(benchmark::State& state) { Propagate(state, LowOrbit, 600.0); }
void BM_Sdp4HalfDayResonanceAWeekOn(benchmark::State& state) { Propagate(state, Molniya, 7 * 1440.0); }

void BM_PassesOfADay(benchmark::State& state) {
  const TTwoLineElements elements = Elements(LowOrbit);
  const double from = JulianDateFromCalendar(2016, 8, 10);
  size_t passes = 0;
  for (auto _ : state) passes += PredictPasses(elements, {52.2, 0.12, 0.03}, from, from + 1).size();
  state.SetItemsProcessed(static_cast<int64_t>(passes));
}

}  // namespace

BENCHMARK(BM_Sgp4LowOrbit);
BENCHMARK(BM_Sdp4HalfDayResonanceAWeekOn);
BENCHMARK(BM_PassesOfADay)->Unit(benchmark::kMillisecond);
