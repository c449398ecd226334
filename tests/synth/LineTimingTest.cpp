// Line period and sync positions, measured on the samples with the tests'
// own demodulator and compared with the ground truth's line starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SynthSignal.h"
#include "Synth.h"

using namespace synth;
using namespace synthtest;

namespace {

// A black-to-white edge of each format's sync, in seconds from the line
// start, chosen inside a square wave or between long flat stretches: there
// the demodulator's symmetric smoothing keeps the midpoint crossing on the
// edge itself.
struct SyncEdge {
  synth::Format Format;
  double Seconds;
  const char* What;
};
const SyncEdge Edges[] = {
    {Format::Noaa, 16.0 / 4160, "sync A, fourth pulse (word 16)"},
    {Format::Meteor, 6.0 / 256, "sixth cycle of the 256 Hz burst"},
    {Format::Resurs, 6.0 / 256, "sixth cycle of the 256 Hz burst"},
    {Format::Okean, 25.0 / 1200, "cycle 25 of the 1200 Hz burst"},
    {Format::Sich, 0.022, "the 11 ms pulse after 22 ms black"},
    {Format::OkeanO, 6.0 / 1200, "sixth cycle of the 1200 Hz burst"},
    {Format::Meteosat, 3.0 / 840, "third cycle of the 840 Hz burst"},
    {Format::Wefax, 1.0 / 240, "the black-to-white step"},
};

// Midpoint between black and white of the envelope.
double MidEnvelope(const Options& o) { return WhiteAmplitude(o.LevelDb) * (1 - o.ModulationDepth / 2); }

// Measured sample position of the edge of line `index`, searched within 4
// samples of where the truth puts it; -1 when not found.
double MeasuredEdge(const Recording& r, const std::vector<double>& env, const Options& o, size_t index,
                    double edgeSeconds) {
  const double expected = r.Truth.Lines[index].Start + edgeSeconds * r.Truth.TrueRate;
  return RisingCrossing(env, expected - 4, expected + 4, MidEnvelope(o));
}

}  // namespace

TEST(SynthTiming, SyncEdgesSitWhereTheTruthPutsThem) {
  // The demodulator's view of a sharp edge moves by up to half a sample with
  // the carrier phase at the edge (part of the double-frequency product
  // folds into its pass band), and a line holds a whole number of carrier
  // cycles, so every line of one recording sees the same phase. Several
  // seeds give several phases: their mean error is a few hundredths of a
  // sample, where a generator off by a sample or a word would show.
  for (const SyncEdge& e : Edges) {
    double sum = 0, worst = 0;
    int count = 0;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      Options o;
      o.Format = e.Format;
      o.Seconds = 5;
      o.Seed = seed;
      const Recording r = Synthesize(o);
      const auto env = Envelope(r.Samples, 11025, 2400);
      const double period = 11025 / r.Truth.LinesPerSecond;
      EXPECT_DOUBLE_EQ(r.Truth.SamplesPerLine, period) << FormatName(e.Format);
      for (size_t i = 1; i <= 3; ++i) {
        EXPECT_NEAR(r.Truth.Lines[i].Start, i * period, 1e-6) << FormatName(e.Format);
        const double expected = r.Truth.Lines[i].Start + e.Seconds * 11025;
        const double measured = MeasuredEdge(r, env, o, i, e.Seconds);
        ASSERT_GT(measured, 0) << FormatName(e.Format) << ", " << e.What;
        sum += measured - expected;
        worst = std::max(worst, std::fabs(measured - expected));
        ++count;
      }
    }
    EXPECT_NEAR(sum / count, 0, 0.1) << FormatName(e.Format) << ", " << e.What;
    EXPECT_LT(worst, 0.6) << FormatName(e.Format) << ", " << e.What;
  }
}

TEST(SynthTiming, TrueRateChangesTheSamplesPerLine) {
  for (double trueRate : {11025.0, 11020.0, 11031.0}) {
    Options o;
    o.Format = Format::Noaa;
    o.Seconds = 30;
    o.TrueRate = trueRate;
    const Recording r = Synthesize(o);
    EXPECT_EQ(r.HeaderRate, 11025);
    EXPECT_DOUBLE_EQ(r.Truth.SamplesPerLine, trueRate / 2);
    // The carrier as the header's rate reads it moves too.
    const double carrier = 2400 * 11025 / trueRate;
    const auto env = Envelope(r.Samples, 11025, carrier);
    const size_t first = 1, last = r.Truth.Lines.size() - 2;
    const double a = MeasuredEdge(r, env, o, first, Edges[0].Seconds);
    const double b = MeasuredEdge(r, env, o, last, Edges[0].Seconds);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NEAR((b - a) / (last - first), trueRate / 2, 0.01) << trueRate;
  }
}

TEST(SynthTiming, RecordingCanStartAtAnyPhaseOfALine) {
  for (double phase : {0.25, 0.5, 0.9}) {
    Options o;
    o.Format = Format::Wefax;
    o.Seconds = 10;
    o.StartPhase = phase;
    const Recording r = Synthesize(o);
    EXPECT_NEAR(r.Truth.Lines[0].Start, -phase * 2756.25, 1e-6);
    const auto env = Envelope(r.Samples, 11025, 2400);
    for (size_t i = 1; i < 5; ++i) {
      const double expected = (i - phase) * 2756.25 + 11025.0 / 240;
      EXPECT_NEAR(MeasuredEdge(r, env, o, i, 1.0 / 240), expected, 0.6) << phase;
    }
  }
}

TEST(SynthTiming, WobbleMovesTheLinesAndTheTruthFollows) {
  double sum = 0, worst = 0;
  int count = 0;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    Options o;
    o.Format = Format::Meteosat;
    o.Seconds = 20;
    o.Seed = seed;
    o.Impair.WobblePercent = 1;
    o.Impair.WobbleHz = 0.5;
    const Recording r = Synthesize(o);
    const auto env = Envelope(r.Samples, 11025, 2400);
    double shortest = 1e9, longest = 0;
    for (size_t i = 1; i + 1 < r.Truth.Lines.size(); ++i) {
      const double period = r.Truth.Lines[i + 1].Start - r.Truth.Lines[i].Start;
      shortest = std::min(shortest, period);
      longest = std::max(longest, period);
      if (i % 4 != 0) continue;
      // The carrier keeps its phase to the transmission, so as without
      // wobble only other seeds average the demodulator's error out (see
      // SyncEdgesSitWhereTheTruthPutsThem); the wobble's own 24 Hz carrier
      // swing adds to the worst case.
      const double expected = r.Truth.Lines[i].Start + 3.0 / 840 * 11025;
      const double error = MeasuredEdge(r, env, o, i, 3.0 / 840) - expected;
      sum += error;
      worst = std::max(worst, std::fabs(error));
      ++count;
    }
    // 1 % of 2756 samples either way, less the part of a cycle not reached.
    EXPECT_GT(longest - shortest, 30) << seed;
    EXPECT_LT(longest - shortest, 2 * 0.01 * 2756.25 + 1) << seed;
  }
  EXPECT_NEAR(sum / count, 0, 0.1);
  EXPECT_LT(worst, 1.0);
}
