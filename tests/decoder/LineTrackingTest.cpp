// The line tracking through noise, fades, gaps and clock errors, measured
// against the synthesizer's line starts: rows in place (row i carrying
// line FirstLine + i within a word of its start) and line-start jitter.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "SynthCases.h"

namespace {

using namespace decodertest;

synth::LinePlacement Decode(const synth::Recording& recording, TDecodeParameters format,
                            int32_t rate = 11025) {
  TDecodeChain chain(format, rate);
  DecodeRecording(chain, recording);
  if (!chain.Decoder.RawPicture()) return {};
  return synth::MeasurePlacement(recording.Truth, chain.Decoder.RowStarts(),
                                 UsablePlacement(chain.Decoder, int64_t(recording.Samples.size())));
}

struct TPlacementCase {
  const char* What;
  synth::Format Format;
  TDecodeParameters Decode;
  double Seconds;
  std::function<void(synth::Options&)> Set;
  double MinInPlace;  // %
  double MaxJitter;   // words
};

// Test names and failures show the case by its name.
void PrintTo(const TPlacementCase& c, std::ostream* os) { *os << c.What; }

void ExpectInPlace(const TPlacementCase& c) {
  SCOPED_TRACE(c.What);
  synth::Options options;
  options.Format = c.Format;
  options.Seconds = c.Seconds;
  c.Set(options);
  const synth::Recording recording = synth::Synthesize(options);
  const synth::LinePlacement p = Decode(recording, c.Decode);
  EXPECT_GE(p.InPlacePercent, c.MinInPlace) << p.InPlace << " of " << p.ExpectedLines;
  EXPECT_LT(p.JitterWords, c.MaxJitter);
}

TEST(LineTracking, RowsStayInPlaceThroughNoise) {
  // Measured (seed 1): 20 dB 100 % at 0.007 word; 10 dB 100 % at 0.019;
  // 6 dB 100 % at 0.033; a pass peaking at 10 dB 100 % at 0.16 (its ends,
  // below 0 dB, flywheeled); Meteor and WEFAX at 10 dB 100 %.
  const TPlacementCase cases[] = {
      {"NOAA 20 dB", synth::Format::Noaa, dpNOAAapt, 60, [](auto& o) { o.Impair.SnrDb = 20; }, 100, 0.05},
      {"NOAA 10 dB", synth::Format::Noaa, dpNOAAapt, 120, [](auto& o) { o.Impair.SnrDb = 10; }, 98, 0.25},
      {"NOAA 6 dB", synth::Format::Noaa, dpNOAAapt, 60, [](auto& o) { o.Impair.SnrDb = 6; }, 90, 0.25},
      {"NOAA pass peaking at 10 dB", synth::Format::Noaa, dpNOAAapt, 300,
       [](auto& o) { o.Impair.Pass = true, o.Impair.SnrDb = 10; }, 98, 0.25},
      {"Meteor 10 dB", synth::Format::Meteor, dpMeteor, 60, [](auto& o) { o.Impair.SnrDb = 10; }, 98, 0.25},
      {"WEFAX 10 dB", synth::Format::Wefax, dpWEFAX, 60, [](auto& o) { o.Impair.SnrDb = 10; }, 98, 0.25},
      // A 50-cycle burst matches a few cycles off almost as well as on it:
      // in the weak ends neither such a match nor the fold moves the lines.
      // Measured (seed 2, the recording starting 0.37 line in), before ->
      // now: peaking at 20 dB 70.4 % -> 99.9 % at 0.067 word, at 10 dB
      // 81.7 % -> 99.9 % at 0.239 (hard steps); through the transmitter's
      // filter 99.9 % at 0.028 and at 0.146. In the 10 dB pass's weak end
      // the last fits, of the faintest syncs, put the period 0.015 sample
      // per line off, and the 200 lines that ran on at it drifted out of
      // place (94.3 %): lines without a fit now run on at the period of the
      // last 256 lines' syncs (seeds 1 .. 8, hard steps and filtered: 88.5
      // .. 99.9 % at 0.036 .. 0.249 -> 99.9 % at 0.021 .. 0.213 each).
      {"Okean pass peaking at 20 dB", synth::Format::Okean, dpOkean, 300,
       [](auto& o) { o.Impair.Pass = true, o.Impair.SnrDb = 20, o.Seed = 2, o.StartPhase = 0.37; }, 99.5, 0.15},
      {"Okean pass peaking at 10 dB", synth::Format::Okean, dpOkean, 300,
       [](auto& o) { o.Impair.Pass = true, o.Impair.SnrDb = 10, o.Seed = 2, o.StartPhase = 0.37; }, 99.5, 0.35},
  };
  for (const TPlacementCase& c : cases) ExpectInPlace(c);
}

TEST(LineTracking, AStepSyncStaysInPlaceThroughNoise) {
  // A single step's match scatters by a sample at 6 dB: the period holds
  // only as far as such syncs show it. Measured (the seeds that did worst
  // with a step timed like a burst, before -> now): 120 s passes, WEFAX
  // peaking at 10 dB 72.9 % -> 100 % at 0.057 word, SICH at 10 dB 7.3 % ->
  // 100 % at 0.144, SICH at 20 dB 51.2 % -> 100 % at 0.082; 60 s at 6 dB,
  // WEFAX 75.8 % -> 100 % at 0.115, SICH 66.3 % -> 100 % at 0.079.
  const auto pass = [](double peak, uint64_t seed) {
    return [peak, seed](synth::Options& o) { o.Impair.Pass = true, o.Impair.SnrDb = peak, o.Seed = seed; };
  };
  const auto noise = [](double snr, uint64_t seed) {
    return [snr, seed](synth::Options& o) { o.Impair.SnrDb = snr, o.Seed = seed; };
  };
  const TPlacementCase cases[] = {
      {"WEFAX pass peaking at 10 dB", synth::Format::Wefax, dpWEFAX, 120, pass(10, 1), 99, 0.15},
      {"SICH pass peaking at 10 dB", synth::Format::Sich, dpSich, 120, pass(10, 2), 99, 0.25},
      {"SICH pass peaking at 20 dB", synth::Format::Sich, dpSich, 120, pass(20, 3), 99, 0.15},
      {"WEFAX 6 dB", synth::Format::Wefax, dpWEFAX, 60, noise(6, 2), 99, 0.2},
      {"SICH 6 dB", synth::Format::Sich, dpSich, 60, noise(6, 4), 99, 0.15},
  };
  for (const TPlacementCase& c : cases) ExpectInPlace(c);
}

// A pass peaking at a CNR of 7 dB: its ends lie far below the FM
// threshold, where clicks match the sync now and then. Measured: 100 % at
// 0.267 word; with seed 3 100 % at 0.212 (97.8 % when a lone sync after a
// long loss moved the flywheel by a sample and a half). Through the
// transmitter's filter: seed 1 100 % at 0.102 (97.2 % when the lock took
// a side peak a cycle late, and the lines held until the step back kept
// it), seed 3 100 % at 0.062. One test per seed, so that the slow receiver
// channel runs in parallel.
class LineTrackingThroughTheReceiver : public testing::TestWithParam<TPlacementCase> {};

TEST_P(LineTrackingThroughTheReceiver, RowsOfAPassStayInPlace) { ExpectInPlace(GetParam()); }

std::function<void(synth::Options&)> ReceiverPass(uint64_t seed) {
  return [seed](synth::Options& o) { o.Impair.Pass = true, o.Impair.FmCnrDb = 7, o.Seed = seed; };
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, LineTrackingThroughTheReceiver,
    testing::Values(TPlacementCase{"Seed1", synth::Format::Noaa, dpNOAAapt, 300, ReceiverPass(1), 98, 0.5},
                    TPlacementCase{"Seed3", synth::Format::Noaa, dpNOAAapt, 300, ReceiverPass(3), 99.5, 0.3}),
    [](const testing::TestParamInfo<TPlacementCase>& info) { return std::string(info.param.What); });

TEST(LineTracking, LinesBeforeTheLockOfARisingPassStayInPlace) {
  // The lines of a pass rising out of the noise before the sync locks get
  // the period the lines after the lock show. Measured (seed 1), against
  // the lines before the lock placed at the nominal period: one-minute
  // ramps from -6 dB to a 10 dB plateau 100 % at 0.094 word (0.218), to a
  // 6 dB plateau 100 % at 0.095 (0.148); a pass peaking at 6 dB 100 % at
  // 0.074 (98.3 % at 0.153); a recorder 127 ppm fast on a pass 99.8 % (its
  // last line cut short) at 0.027 (93 %); ramps through the receiver from
  // CNR -6 dB to 7 dB 100 % at 0.059.
  const auto ramp = [](double plateau) {
    return [plateau](synth::Options& o) {
      o.Impair.RampSeconds = 60, o.Impair.RampFromDb = -6, o.Impair.SnrDb = plateau;
    };
  };
  const TPlacementCase cases[] = {
      {"NOAA ramps from -6 dB to 10 dB", synth::Format::Noaa, dpNOAAapt, 180, ramp(10), 99, 0.18},
      {"NOAA ramps from -6 dB to 6 dB", synth::Format::Noaa, dpNOAAapt, 180, ramp(6), 99, 0.13},
      {"NOAA pass peaking at 6 dB", synth::Format::Noaa, dpNOAAapt, 300,
       [](auto& o) { o.Impair.Pass = true, o.Impair.SnrDb = 6; }, 99.5, 0.13},
      {"NOAA pass, recorder 127 ppm fast", synth::Format::Noaa, dpNOAAapt, 300,
       [](auto& o) { o.Impair.Pass = true, o.TrueRate = 11026.4; }, 99.5, 0.05},
      {"NOAA ramps through the receiver from CNR -6 dB to 7 dB", synth::Format::Noaa, dpNOAAapt, 180,
       [](auto& o) { o.Impair.RampSeconds = 60, o.Impair.RampFromDb = -6, o.Impair.FmCnrDb = 7; }, 99, 0.15},
  };
  for (const TPlacementCase& c : cases) ExpectInPlace(c);
}

TEST(LineTracking, FollowsARecorderClockOffTheReceiverRate) {
  // 11020 Hz recorded, decoded at 11025 Hz: the line period follows the
  // syncs, where the specified watch can only lengthen lines.
  synth::Options options;
  options.Seconds = 120;
  options.TrueRate = 11020;
  const synth::Recording recording = synth::Synthesize(options);
  const synth::LinePlacement p = Decode(recording, dpNOAAapt);
  EXPECT_EQ(p.InPlace, p.Rows);
  EXPECT_GE(p.InPlacePercent, 99);
  EXPECT_LT(p.JitterWords, 0.05);
}

// Cuts `count` samples out of the recording at `from`: the lines across the
// cut leave the truth, the later ones move back with the samples.
void CutOut(synth::Recording& recording, size_t from, size_t count) {
  recording.Samples.erase(recording.Samples.begin() + long(from), recording.Samples.begin() + long(from + count));
  synth::Truth& truth = recording.Truth;
  std::vector<synth::LineTruth> lines;
  for (synth::LineTruth line : truth.Lines) {
    if (line.Start + truth.SamplesPerLine <= double(from)) lines.push_back(line);
    if (line.Start >= double(from + count)) lines.push_back((line.Start -= double(count), line));
  }
  truth.Lines = lines;
}

TEST(LineTracking, SilenceKeepsTheRowsAndAGapIsFoundAgain) {
  // Ten seconds of silence in the middle: the rows go on, one per line, and
  // those after it are in place. A gap (1.3 s cut out) moves every later
  // line start by 1.3 s: after a few lines the sync is searched for again
  // and the rows start on lines once more.
  synth::Options options;
  options.Seconds = 120;
  options.Impair.SnrDb = 20;
  synth::Recording recording = synth::Synthesize(options);
  const size_t from = 50 * 11025;
  {
    synth::Recording silent = recording;
    std::fill(silent.Samples.begin() + long(from), silent.Samples.begin() + long(from + 10 * 11025), 0);
    const synth::LinePlacement p = Decode(silent, dpNOAAapt);
    // Every line sent is a row: 120 s at two lines a second.
    ASSERT_EQ(silent.Truth.Lines.size(), 240u);
    EXPECT_EQ(p.Rows, 240);
    EXPECT_EQ(p.FirstLine, 0);
    EXPECT_EQ(p.InPlace, p.Rows);
  }
  CutOut(recording, from, 14332);  // 2.6 lines
  const synth::LinePlacement p = Decode(recording, dpNOAAapt);
  EXPECT_GT(p.Rows, 225);
  // Rows on some line's start: all but those across the gap and the few
  // before the search finds the sync again.
  EXPECT_GE(p.OnALine, p.Rows - 14);
}

TEST(LineTracking, AStepSyncIsFoundAgainAfterAGap) {
  // A step sync matches the picture's vertical edges as well as it matches
  // the sync: after a gap the search takes the phase of the widest swing,
  // as at the start. Measured (60 s, 0.3 line cut out at 30 s): 224 of 238
  // rows on a line for WEFAX and for SICH; 120 before, none after the gap.
  for (const TFormatCase& format : FormatCases()) {
    if (format.SyncCycles > 1) continue;
    SCOPED_TRACE(format.Name);
    synth::Recording recording = Synthesize(format.SynthFormat, 60);
    CutOut(recording, 30 * 11025, size_t(0.3 * recording.Truth.SamplesPerLine));
    const synth::LinePlacement p = Decode(recording, format.Format);
    EXPECT_GT(p.Rows, 230);
    EXPECT_GE(p.OnALine, p.Rows - 16);
  }
}

TEST(LineTracking, NoSyncNoRows) {
  // Noise alone, and a steady carrier, give no rows at all.
  for (const bool carrier : {false, true}) {
    SCOPED_TRACE(carrier ? "carrier" : "noise");
    synth::Options options;
    options.Seconds = 60;
    options.Impair.SnrDb = carrier ? 30 : -30;
    options.Impair.FadingDb = 0;
    synth::Recording recording = synth::Synthesize(options);
    if (carrier) {
      for (size_t n = 0; n < recording.Samples.size(); ++n)
        recording.Samples[n] = int16_t(20000 * std::sin(2 * M_PI * 2400 * double(n) / 11025));
    }
    TDecodeChain chain(dpNOAAapt);
    DecodeRecording(chain, recording);
    EXPECT_EQ(chain.Decoder.RawPicture(), nullptr);
    EXPECT_EQ(chain.Decoder.LineCount(), 0);
  }
}

}  // namespace

// Behind the receiver the full detector band carries more noise in the
// sync's own band than the narrow one (the receiver's noise rises with
// frequency). With the narrow band's envelope beside it, the tracking finds
// the syncs as steadily as in the narrow band alone, while the rows still
// take their samples from the full band. Measured (a pass peaking at CNR 7):
// narrow 0.102 word, full 0.271, full with the narrow envelope beside 0.102,
// all 100 % in place.
TEST(LineTracking, ASyncEnvelopeBesideTheFullBandKeepsTheNarrowBandsSteadiness) {
  synth::Options options;
  options.Format = synth::Format::Noaa;
  options.Seconds = 300;
  options.Impair.FmCnrDb = 7;
  options.Impair.Pass = true;
  const synth::Recording recording = synth::Synthesize(options);
  const auto place = [&recording](TDecodeChain& chain) {
    DecodeRecording(chain, recording);
    EXPECT_TRUE(chain.Decoder.RawPicture());
    if (!chain.Decoder.RawPicture()) return synth::LinePlacement{};
    return synth::MeasurePlacement(recording.Truth, chain.Decoder.RowStarts(),
                                   UsablePlacement(chain.Decoder, int64_t(recording.Samples.size())));
  };
  TDecodeChain narrow(dpNOAAapt), full(dpNOAAapt, 11025, 63, 2100), beside(dpNOAAapt, 11025, 63, 2100);
  full.Decoder.SetMatchedSampling(true);
  beside.Decoder.SetMatchedSampling(true);
  beside.Detector.SetSyncBand(1350, 21);
  beside.Decoder.SetSyncEnvelopeBeside(true);
  const synth::LinePlacement n = place(narrow), f = place(full), b = place(beside);
  EXPECT_EQ(b.InPlacePercent, 100);
  EXPECT_LT(b.JitterWords, 1.1 * n.JitterWords);
  EXPECT_LT(b.JitterWords, 0.6 * f.JitterWords) << f.JitterWords;
}
