// Pass prediction against a plain second-by-second scan of the elevation.

#include <gtest/gtest.h>

#include "orbit/PassPrediction.h"

namespace {

// Parses the file again on each call. The order of the sets matters: two tests below take sets[2]
// by position, and one of them relies on it being NOAA 19.
std::vector<TTwoLineElements> FixtureSets() {
  return ReadTwoLineElementsFile(std::string(ORBITVIEW_ORBIT_TEST_DATA) + "/passes-2016-08-10.tle");
}

// Rises and sets seen by stepping one second at a time.
std::vector<std::pair<double, double>> ScannedPasses(const TTwoLineElements& set, const TGeodetic& station, double from,
                                                     double to) {
  const TSgp4Propagator propagator(set);
  std::vector<std::pair<double, double>> passes;
  const double step = 1.0 / SecondsPerDay;
  // Seeding `up` from the start instant keeps a pass already in progress from looking like a rise;
  // its set then finds `aos` still at -1, below `from`, and is dropped.
  bool up = LookAnglesAt(propagator, station, from).ElevationDeg > 0;
  double aos = -1;
  // The scan runs an hour (1/24 day) past `to`, so that a pass rising just before `to` still
  // reaches its set. Rises at or after `to` are refused by the `aos < to` check.
  for (double t = from + step; t < to + 1.0 / 24; t += step) {
    const bool nowUp = LookAnglesAt(propagator, station, t).ElevationDeg > 0;
    if (nowUp && !up) aos = t;
    if (!nowUp && up && aos >= from && aos < to) passes.emplace_back(aos, t);
    up = nowUp;
  }
  return passes;
}

}  // namespace

TEST(PassPrediction, RisesAndSetsOfASecondByScan) {
  const std::vector<TTwoLineElements> sets = FixtureSets();
  const TGeodetic station{-33.9, 18.4, 0.0};
  const double from = JulianDateFromCalendar(2016, 8, 10), to = from + 0.5;
  for (const TTwoLineElements& set : sets) {
    // With position 0, rfind matches only at the start of the name, so this is a prefix test.
    if (set.Name.rfind("NOAA", 0) != 0) continue;
    SCOPED_TRACE(set.Name);
    const std::vector<TPass> passes = PredictPasses(set, station, from, to);
    const auto scanned = ScannedPasses(set, station, from, to);
    // Must stop the test on a mismatch, as the loop indexes both lists with the same i.
    ASSERT_EQ(passes.size(), scanned.size());
    for (size_t i = 0; i < passes.size(); ++i) {
      // The scan sees the first second above the horizon; the prediction the crossing.
      EXPECT_NEAR((scanned[i].first - passes[i].AosJulianDate) * SecondsPerDay, 0.5, 0.6);
      // The set is likewise seen 0 to 1 s late, at the first sample no longer above the horizon;
      // 0.5 +/- 0.6 admits that with 0.1 s to spare at either end.
      EXPECT_NEAR((scanned[i].second - passes[i].LosJulianDate) * SecondsPerDay, 0.5, 0.6);
      EXPECT_GT(passes[i].MaxElevationDeg, 0.0);
      EXPECT_GT(passes[i].MaxElevationJulianDate, passes[i].AosJulianDate);
      EXPECT_LT(passes[i].MaxElevationJulianDate, passes[i].LosJulianDate);
    }
  }
}

TEST(PassPrediction, APassInProgressAtTheStartIsNotListed) {
  const std::vector<TTwoLineElements> sets = FixtureSets();
  const TGeodetic station{52.2, 0.12, 0.03};
  const double from = JulianDateFromCalendar(2016, 8, 10);
  const std::vector<TPass> day = PredictPasses(sets[2], station, from, from + 1);
  ASSERT_GE(day.size(), 2u);
  const TPass& first = day[0];
  const double middle = 0.5 * (first.AosJulianDate + first.LosJulianDate);
  const std::vector<TPass> later = PredictPasses(sets[2], station, middle, from + 1);
  ASSERT_EQ(later.size(), day.size() - 1);
  // A tolerance of 1e-6 day is about 0.09 s; the two searches start at different instants.
  EXPECT_NEAR(later[0].AosJulianDate, day[1].AosJulianDate, 1e-6);
}

TEST(PassPrediction, APassGrazingTheHorizonBetweenTwoSamples) {
  // From here NOAA 19's first pass of the day climbs a few thousandths of a
  // degree for some 13 s, 01:23:18 .. 01:23:31; sampled every 20 s from
  // 01:00:15, no sample sees it above the horizon.
  const std::vector<TTwoLineElements> sets = FixtureSets();
  const TGeodetic station{52.2, -2.3575, 0.03};
  // The 15 s offset is essential: 69 steps of 20 s lead to 01:23:15 and the next to 01:23:35,
  // which straddle the pass. Another start could put a sample inside it.
  const double from = JulianDateFromCalendar(2016, 8, 10, 1, 0, 15), to = from + 1.0 / 24;
  const auto scanned = ScannedPasses(sets[2], station, from, to);
  ASSERT_EQ(scanned.size(), 1u);
  const std::vector<TPass> passes = PredictPasses(sets[2], station, from, to);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_LT((passes[0].LosJulianDate - passes[0].AosJulianDate) * SecondsPerDay, 20.0);
  EXPECT_NEAR((scanned[0].first - passes[0].AosJulianDate) * SecondsPerDay, 0.5, 0.6);
  EXPECT_NEAR((scanned[0].second - passes[0].LosJulianDate) * SecondsPerDay, 0.5, 0.6);
  EXPECT_GT(passes[0].MaxElevationDeg, 0.0);
  EXPECT_LT(passes[0].MaxElevationDeg, 0.01);
}
