#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "NspTestSignals.h"
#include "vendor/nsp/FirKernels.h"
#include "vendor/nsp/nsp.h"

namespace {

using nsp_test::RandomSignal;

// Owns a filter state for the length of a test.
class Fir {
 public:
  explicit Fir(const std::vector<float>& taps, const float* delay = nullptr) {
    nspsFirInit(taps.data(), static_cast<int>(taps.size()), delay, &state_);
  }
  ~Fir() { nspFirFree(&state_); }
  Fir(const Fir&) = delete;
  Fir& operator=(const Fir&) = delete;

  std::vector<float> Run(const std::vector<float>& in) {
    std::vector<float> out(in.size());
    nspsbFir(&state_, in.data(), out.data(), static_cast<int>(in.size()));
    return out;
  }
  NSPFirState* State() { return &state_; }

 private:
  NSPFirState state_;
};

// y[i] = sum_j h[j] x[i - j] with x = 0 before the start, in double. Also
// returns sum_j |h[j] x[i - j]| per output, the scale of its rounding error.
void Convolve(const std::vector<float>& h, const std::vector<float>& x, std::vector<double>& y,
              std::vector<double>& magnitude) {
  y.assign(x.size(), 0.0);
  magnitude.assign(x.size(), 0.0);
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t j = 0; j < h.size() && j <= i; ++j) {
      const double p = static_cast<double>(h[j]) * x[i - j];
      y[i] += p;
      magnitude[i] += std::fabs(p);
    }
}

TEST(NspFir, ImpulseGivesTheTapsAndAConstantGivesTheirSum) {
  Fir fir({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(fir.Run({1, 0, 0, 0, 0}), (std::vector<float>{1, 2, 3, 0, 0}));
  Fir smoother({0.25f, 0.5f, 0.25f});
  EXPECT_EQ(smoother.Run({4, 4, 4, 4, 4}), (std::vector<float>{1, 3, 4, 4, 4}));
  Fir identity({1.0f});
  const std::vector<float> x = RandomSignal(100, 3);
  EXPECT_EQ(identity.Run(x), x);
}

TEST(NspFir, MatchesDirectConvolutionOverSeededSweep) {
  // Float accumulation of L products in some order has error at most about
  // L * eps * sum |h_j x_(i-j)| (first order); the bound is checked per
  // output, so it is tight for large and small outputs alike.
  const float eps = std::numeric_limits<float>::epsilon();
  for (int tapsLen : {1, 2, 3, 5, 31, 47, 64, 127, 300}) {
    for (int blockLen : {1, 7, 32, 33, 100, 1000, 8192}) {
      const uint32_t seed = 1000u * tapsLen + blockLen;
      const std::vector<float> taps = RandomSignal(tapsLen, seed);
      const std::vector<float> x = RandomSignal(3 * blockLen + tapsLen, seed + 1, 1000.0f);
      std::vector<double> want, magnitude;
      Convolve(taps, x, want, magnitude);

      Fir fir(taps);
      std::vector<float> got;
      for (size_t at = 0; at < x.size(); at += blockLen) {
        const size_t end = std::min(x.size(), at + blockLen);
        const std::vector<float> block(x.begin() + at, x.begin() + end);
        const std::vector<float> out = fir.Run(block);
        got.insert(got.end(), out.begin(), out.end());
      }
      ASSERT_EQ(got.size(), x.size());
      for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tapsLen * eps * magnitude[i] + 1e-30)
            << "taps=" << tapsLen << " block=" << blockLen << " i=" << i;
    }
  }
}

TEST(NspFir, TwoBlocksInTurnEqualOneConcatenatedBlock) {
  // Every output sums its products in the same order whether it falls in a
  // vector tile or the scalar tail of a block, so the equality is exact.
  for (int tapsLen : {1, 4, 47, 127}) {
    const std::vector<float> taps = RandomSignal(tapsLen, 50u + tapsLen);
    for (int firstLen : {0, 1, 5, 31, 64, 100, 4095}) {
      const std::vector<float> x = RandomSignal(8192, 60u + firstLen);
      Fir whole(taps);
      const std::vector<float> once = whole.Run(x);

      Fir split(taps);
      std::vector<float> first(x.begin(), x.begin() + firstLen), second(x.begin() + firstLen, x.end());
      std::vector<float> inTurn = split.Run(first);
      const std::vector<float> rest = split.Run(second);
      inTurn.insert(inTurn.end(), rest.begin(), rest.end());
      ASSERT_EQ(inTurn, once) << "taps=" << tapsLen << " first=" << firstLen;
    }
  }
}

TEST(NspFir, PortableAndAvx2KernelsAgreeWithTheOneOutputLoop) {
  // The filter runs only the widest kernel the processor has; the others are
  // checked here directly against the one-output loop, bit for bit.
  for (int len : {1, 3, 47, 127}) {
    const std::vector<float> rev = RandomSignal(len, 400u + len);
    const int n = 200;
    const std::vector<float> line = RandomSignal(len - 1 + n, 500u + len, 100.0f);
    std::vector<float> want(n);
    for (int i = 0; i < n; ++i) want[i] = nsp_internal::FirOne(rev.data(), len, line.data() + i);

    std::vector<float> portable(n, -1.0f);
    const int portableCount = nsp_internal::FirTilesPortable(rev.data(), len, line.data(), portable.data(), n);
    ASSERT_GT(portableCount, 0);
    ASSERT_LE(portableCount, n);
    for (int i = 0; i < portableCount; ++i) ASSERT_EQ(portable[i], want[i]) << "len=" << len << " i=" << i;
    EXPECT_EQ(portable[portableCount], -1.0f);  // nothing beyond the tiles

    if (!nsp_internal::HaveAvx2()) continue;
    std::vector<float> wide(n, -1.0f);
    const int wideCount = nsp_internal::FirTilesAvx2(rev.data(), len, line.data(), wide.data(), n);
    ASSERT_GT(wideCount, 0);
    for (int i = 0; i < wideCount; ++i) ASSERT_EQ(wide[i], want[i]) << "len=" << len << " i=" << i;
    EXPECT_EQ(wide[wideCount], -1.0f);
  }
}

TEST(NspFir, FiltersInPlace) {
  const std::vector<float> taps = RandomSignal(47, 70);
  const std::vector<float> x = RandomSignal(3000, 71);
  Fir reference(taps), inPlace(taps);
  const std::vector<float> want1 = reference.Run(std::vector<float>(x.begin(), x.begin() + 1000));
  const std::vector<float> want2 = reference.Run(std::vector<float>(x.begin() + 1000, x.end()));
  std::vector<float> data = x;
  nspsbFir(inPlace.State(), data.data(), data.data(), 1000);
  nspsbFir(inPlace.State(), data.data() + 1000, data.data() + 1000, 2000);
  EXPECT_EQ(std::vector<float>(data.begin(), data.begin() + 1000), want1);
  EXPECT_EQ(std::vector<float>(data.begin() + 1000, data.end()), want2);
}

TEST(NspFir, DelayValuesActAsThePrecedingInputs) {
  const std::vector<float> taps = RandomSignal(9, 80);
  const std::vector<float> history = RandomSignal(8, 81);  // oldest first
  const std::vector<float> x = RandomSignal(50, 82);
  Fir primed(taps, history.data());
  const std::vector<float> got = primed.Run(x);

  Fir plain(taps);
  plain.Run(history);
  EXPECT_EQ(got, plain.Run(x));
}

TEST(NspFir, InitialisingAgainClearsTheHistory) {
  const std::vector<float> taps = RandomSignal(31, 90);
  const std::vector<float> x = RandomSignal(500, 91);
  Fir fresh(taps), reused(taps);
  reused.Run(RandomSignal(700, 92));
  nspsFirInit(taps.data(), 31, nullptr, reused.State());  // releases and restarts
  EXPECT_EQ(reused.Run(x), fresh.Run(x));
}

TEST(NspFir, BadStateOrTapsAreRejected) {
  NSPFirState state;
  float sample = 1.0f;
  EXPECT_THROW(nspsbFir(&state, &sample, &sample, 1), std::invalid_argument);
  EXPECT_THROW(nspsbFir(nullptr, &sample, &sample, 1), std::invalid_argument);
  EXPECT_THROW(nspsFirInit(&sample, 0, nullptr, &state), std::invalid_argument);
  EXPECT_THROW(nspsFirInit(nullptr, 3, nullptr, &state), std::invalid_argument);
  EXPECT_THROW(nspsFirInit(&sample, 1, nullptr, nullptr), std::invalid_argument);

  ASSERT_EQ(nspsFirInit(&sample, 1, nullptr, &state), 0);
  nspsbFir(&state, &sample, &sample, 0);  // an empty block is no error
  EXPECT_EQ(sample, 1.0f);
  nspFirFree(&state);
  EXPECT_EQ(state.taps, nullptr);
  EXPECT_EQ(state.history, nullptr);
  nspFirFree(&state);  // freeing twice is harmless
  EXPECT_THROW(nspsbFir(&state, &sample, &sample, 1), std::invalid_argument);
}

}  // namespace
