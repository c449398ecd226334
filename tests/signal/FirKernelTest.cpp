/*
 * Checks the FIR kernel as a streaming filter, and the functions that design its taps. Most kernel
 * tests compare with direct convolution of the whole signal, so history lost at a block boundary,
 * in a move or by writing in place shows up as a difference.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "FirTestSignals.h"
#include "signal/FirDesign.h"
#include "signal/FirKernel.h"

namespace {

using namespace firtest;

std::vector<float> Noise(int n, uint32_t seed) { return RealParts(NoiseBlock(n, seed)); }

// With 33 taps an output needs the current sample and 32 earlier ones.
const std::vector<float> Taps = DesignWindowedSinc(ftLowPass, wfHamming, 33, 0.3f);

// Consecutive blocks of any lengths, filtered in place or into another
// buffer, are filtered as one signal.
TEST(FirKernel, BlocksInPlaceFilterOneContinuousSignal) {
  const std::vector<float> x = Noise(3000, 4);
  const std::vector<double> expected = Convolve(x, Taps.data(), int(Taps.size()));
  // Each split adds up to 3000 samples; 31, 32 and 33 sit around the 32 samples of history, and 1
  // and 2 are far shorter.
  const std::vector<std::vector<int>> splits = {
      {3000}, {1, 2, 31, 32, 33, 900, 2001}, {1000, 2000}};
  for (const auto& split : splits) {
    for (bool inPlace : {true, false}) {
      TFirKernel kernel(Taps);
      std::vector<float> work = x, out(x.size());
      size_t at = 0;
      for (int n : split) {
        // In place, earlier inputs are already overwritten in work, so the kernel must hold the
        // last 32 itself.
        float* dst = inPlace ? work.data() + at : out.data() + at;
        kernel.Filter(work.data() + at, dst, n);
        at += size_t(n);
      }
      const std::vector<float>& y = inPlace ? work : out;
      for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], 1e-5)
            << split.size() << " blocks, in place " << inPlace << ", " << i;
    }
  }
}

// A move hands the delay line over: the stream goes on where it was.
TEST(FirKernel, AMoveCarriesTheStreamOnAndEmptiesTheSource) {
  const std::vector<float> x = Noise(400, 5);
  const std::vector<double> expected = Convolve(x, Taps.data(), int(Taps.size()));
  TFirKernel first(Taps);
  std::vector<float> y(x.size());
  first.Filter(x.data(), y.data(), 200);
  TFirKernel second(std::move(first));
  second.Filter(x.data() + 200, y.data() + 200, 100);
  TFirKernel third;
  third = std::move(second);
  third.Filter(x.data() + 300, y.data() + 300, 100);
  for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], expected[i], 1e-5) << i;
  EXPECT_EQ(third.Length(), 33);
  // The moved-from kernels are used on purpose: they must refuse to filter.
  for (TFirKernel* empty : {&first, &second}) {
    EXPECT_FALSE(empty->Loaded());
    EXPECT_THROW(empty->Filter(x.data(), y.data(), 10), std::logic_error);
  }
}

TEST(FirKernel, LoadRestartsFromAnEmptyDelayLine) {
  const std::vector<float> x = Noise(300, 6);
  TFirKernel kernel(Taps);
  std::vector<float> y(x.size()), fresh(x.size());
  kernel.Filter(x.data(), y.data(), 300);
  kernel.Load(Taps);
  kernel.Filter(x.data(), y.data(), 300);
  TFirKernel(Taps).Filter(x.data(), fresh.data(), 300);
  // Both outputs come from the same arithmetic and an empty start, so no tolerance is given.
  EXPECT_EQ(y, fresh);
  EXPECT_THROW(kernel.Load({}), std::invalid_argument);
}

TEST(FirDesign, TapCountsAndFrequencyRules) {
  struct {
    int32_t requested, used;
  } counts[] = {{-5, 1}, {0, 1}, {1, 1}, {32, 33}, {127, 127}, {128, 127}, {200, 127}};
  for (const auto& c : counts) EXPECT_EQ(FirTapCount(c.requested), c.used) << c.requested;
  EXPECT_EQ(ClampFilterFrequency(0, 11025), 2756);
  EXPECT_EQ(ClampFilterFrequency(9000, 11025), 5512);
  EXPECT_EQ(ClampFilterFrequency(1350, 11025), 1350);
  // The design refuses a count it would have to adjust: 20 throws here, whereas FirTapCount rounds
  // even counts up.
  for (int32_t bad : {0, -3, 20})
    EXPECT_THROW(DesignWindowedSinc(ftLowPass, wfHann, bad, 0.2f), std::invalid_argument);
}

// A band-pass from the difference of two low-passes: its response has unit
// gain between the edges and none outside them.
TEST(FirDesign, BandPassPassesOnlyBetweenItsEdges) {
  const double fs = 11025;
  const std::vector<float> h =
      DesignWindowedSinc(ftBandPass, wfBlackmanOpt, 127, 1000 / 5512.5f, 3000 / 5512.5f);
  // The -1000 dB floor sets no real limit: TapResponseDb adds 1e-30 to the magnitude, which keeps
  // results near -600 dB or above.
  const TResponseRegion regions[] = {
      {0, 500, -1000, -40}, {1400, 2600, -0.1, 0.1}, {3500, 5512, -1000, -40}};
  for (const auto& r : regions) {
    const auto [lowest, highest] = ResponseRangeDb(h.data(), int(h.size()), r, fs);
    EXPECT_GE(lowest, r.minDb) << r.fromHz;
    EXPECT_LE(highest, r.maxDb) << r.fromHz;
  }
}

}  // namespace
