/*
 * Checks two accumulators fed with blocks of complex samples: one folds the stream at a set length
 * into a mean for each position, the other captures a stretch and computes its autocorrelation and
 * levels. Both need their length first, then take blocks of any size, carrying their place from
 * one block to the next. Expected values are worked by hand or computed directly in double
 * precision.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "signal/SignalAverage.h"

namespace {

// Both ends are included, so Ramp(1, 8) gives eight samples. The opposite sign in im would expose
// a mix-up of the two parts.
std::vector<SCplx> Ramp(int from, int to) {  // re = from .. to, im = -re
  std::vector<SCplx> block;
  for (int v = from; v <= to; ++v) block.push_back({float(v), -float(v)});
  return block;
}

TEST(Average, FoldsOneToEightAtFour) {
  TSignalAverage avg;
  avg.SetFoldLength(4);
  auto block = Ramp(1, 8);
  const auto original = block;
  avg.ProcessBlock(block.data(), 8);
  EXPECT_EQ(avg.Sweeps(), 2);
  // Position p averages samples p + 1 and p + 5: (1 + 5) / 2 = 3 at position 0, up to (4 + 8) / 2
  // = 6 at position 3.
  const float expected[] = {3, 4, 5, 6};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(avg.MeanRe()[size_t(p)], expected[p]);
    EXPECT_EQ(avg.MeanIm()[size_t(p)], -expected[p]);
  }
  for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(block[i].re, original[i].re);

  // A ninth sample begins a third sweep and moves only position 0.
  std::vector<SCplx> ninth{{9.0f, 0.0f}};
  avg.ProcessBlock(ninth.data(), 1);
  EXPECT_EQ(avg.Sweeps(), 3);
  // (1 + 5 + 9) / 3 = 5, while position 1 keeps (2 + 6) / 2 = 4. A sweep counts from its first
  // sample, so a mean must not be divided by Sweeps() at positions the sweep has not reached.
  EXPECT_EQ(avg.MeanRe()[0], 5.0f);
  EXPECT_EQ(avg.MeanRe()[1], 4.0f);
}

TEST(Average, BlocksInTurnMatchThePositionMeans) {
  constexpr int L = 37;
  TSignalAverage avg;
  avg.SetFoldLength(L);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  std::vector<double> sum(L, 0.0);
  std::vector<int> count(L, 0);
  int position = 0;
  // The lengths cover part of a sweep, exactly one, a single sample, one short of a sweep and
  // several sweeps, so blocks begin and end at varied positions.
  for (int length : {5, 37, 1, 100, 36, 250}) {
    std::vector<SCplx> block(static_cast<size_t>(length));
    for (auto& s : block) {
      s = {value(rng), 0.0f};
      sum[size_t(position)] += s.re;
      ++count[size_t(position)];
      position = (position + 1) % L;
    }
    avg.ProcessBlock(block.data(), length);
  }
  // Position 0 opens every sweep, so its count is the number begun: 429 samples at length 37 make
  // 11 full sweeps and a twelfth of 22.
  EXPECT_EQ(avg.Sweeps(), count[0]);
  for (int p = 0; p < L; ++p)
    // The running mean is single precision over about a dozen sweeps.
    EXPECT_NEAR(avg.MeanRe()[size_t(p)], sum[size_t(p)] / count[size_t(p)], 1e-4) << p;
}

TEST(Average, ResetAndNewLengthClear) {
  TSignalAverage avg;
  EXPECT_FALSE(avg.HasTables());
  avg.SetFoldLength(4);
  auto block = Ramp(1, 6);
  avg.ProcessBlock(block.data(), 6);
  // Clears the means and the sweep count but keeps the fold length, so the next block needs no new
  // SetFoldLength.
  avg.Reset();
  EXPECT_EQ(avg.Sweeps(), 0);
  EXPECT_EQ(avg.MeanRe()[1], 0.0f);
  // After a reset the fold restarts at position 0.
  avg.ProcessBlock(block.data(), 6);
  EXPECT_EQ(avg.MeanRe()[0], 3.0f);
  avg.SetFoldLength(3);
  EXPECT_EQ(avg.Sweeps(), 0);
  EXPECT_EQ(avg.MeanRe().size(), 3u);
  EXPECT_EQ(avg.MeanRe()[0], 0.0f);
  EXPECT_THROW(avg.SetFoldLength(0), std::invalid_argument);
  TSignalAverage unset;
  EXPECT_THROW(unset.ProcessBlock(block.data(), 6), std::logic_error);
}

// ---------------------------------------------------------------------------

TEST(Autocorrelation, CapturesOneAndAHalfPeriodsOnce) {
  TSignalAutocorrelation acf;
  acf.SetCaptureLength(5512);
  std::vector<SCplx> block(8192, SCplx{1.0f, 2.0f});
  for (int b = 0; b < 4; ++b) acf.ProcessBlock(block.data(), 8192);
  // The capture holds three times the set length, 3 x 5512 = 16536. It fills 152 samples into the
  // third block, and the rest is ignored.
  EXPECT_EQ(acf.CapturedSamples(), 16536);
  EXPECT_EQ(block[0].re, 1.0f);  // the block passes unchanged
  EXPECT_EQ(block[0].im, 2.0f);
  // The lags number 7/3 of the set length, rounded down: 38584 / 3 gives 12861.
  EXPECT_EQ(acf.Compute().size(), 12861u);
  // The same length keeps the capture; a new one restarts it.
  acf.SetCaptureLength(5512);
  EXPECT_EQ(acf.CapturedSamples(), 16536);
  acf.SetCaptureLength(100);
  EXPECT_EQ(acf.CapturedSamples(), 0);
  EXPECT_THROW(acf.SetCaptureLength(0), std::invalid_argument);
}

TEST(Autocorrelation, UnbiasedLagsOfTheMeanRemovedCapture) {
  constexpr int L = 12;  // 36 samples, 28 lags
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> value(0.0f, 50.0f);
  std::vector<float> samples;
  for (int i = 0; i < 3 * L; ++i) samples.push_back(value(rng));

  TSignalAutocorrelation acf;
  acf.SetCaptureLength(L);
  acf.SetRemoveMean(true);
  std::vector<SCplx> block;
  for (float v : samples) block.push_back({v, 0.0f});
  acf.ProcessBlock(block.data(), 10);  // in two blocks
  acf.ProcessBlock(block.data() + 10, 3 * L - 10);
  const auto result = acf.Compute();
  ASSERT_EQ(result.size(), 28u);

  double mean = 0.0;
  for (float v : samples) mean += v;
  mean /= samples.size();
  // The lowest and highest levels are those of a smoothed trace, not of raw samples. It starts at
  // the mean of the whole capture and moves a tenth of the way to each sample: from 20, a sample
  // of 30 gives 21.
  float x = float(mean), lo = x, hi = x;
  for (float v : samples) {
    x = (9.0f * x + v) / 10.0f;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  EXPECT_NEAR(acf.MeanLevel(), mean, 1e-4);
  EXPECT_NEAR(acf.MinLevel(), lo, 1e-4);
  EXPECT_NEAR(acf.MaxLevel(), hi, 1e-4);
  for (int k = 0; k < 28; ++k) {
    double sum = 0.0;
    // Each lag is divided by its own number of pairs, 36 at lag 0 but 9 at lag 27. Dividing by 36
    // throughout would shrink the long lags.
    for (int i = 0; i + k < 3 * L; ++i) sum += (samples[size_t(i)] - mean) * (samples[size_t(i + k)] - mean);
    // Samples are single precision after the mean is removed.
    EXPECT_NEAR(result[size_t(k)], sum / (3 * L - k), 1e-3) << k;
  }
}

}  // namespace
