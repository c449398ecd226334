// Recordings as users have them: any level and a recorder clock off
// nominal, corrected before the decode and measured against the
// synthesizer's ground truth.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdio>
#include <functional>
#include <string>

#include "ControllerFixture.h"
#include "RecordingTruth.h"
#include "support/SoundFileWriter.h"

using namespace testsupport;

namespace {

synth::Options NoaaPass(double seconds) {
  synth::Options options;
  options.Format = synth::Format::Noaa;
  options.Seconds = seconds;
  options.Impair.SnrDb = 30;
  options.Seed = 3;
  return options;
}

// The number in the first statistics line that starts with prefix, or -1.
double LoggedValue(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size());
  return -1;
}

struct TClippingLine {
  double Samples = -1, Percent = 0;
};

// The samples rebuilt and their share of the recording, from the clipping line.
TClippingLine LoggedClipping(const std::vector<std::string>& lines) {
  TClippingLine clipping;
  for (const std::string& line : lines)
    if (std::sscanf(line.c_str(), "  Clipping: %lf samples (%lf %%)", &clipping.Samples, &clipping.Percent) == 2)
      return clipping;
  return {};
}

struct TRun {
  TControllerFixture f;
  synth::Recording recording;
  bool produced = false;

  TRun(const synth::Options& options, bool normalise = true, bool correct = true,
       bool specified = true)
      : TRun(synth::Synthesize(options), nullptr, normalise, correct, specified) {}
  // write: puts the recording into the file (default: as its wave file).
  TRun(synth::Recording synthesized,
       const std::function<void(const synth::Recording&, const std::filesystem::path&)>& write,
       bool normalise = true, bool correct = true, bool specified = true)
      : recording(std::move(synthesized)) {
    const auto file = f.dir / "pass.wav";
    if (write)
      write(recording, file);
    else
      synth::WriteWave(file, recording);
    auto& c = *f.controller;
    EditRunOptions(c, [&](TRunOptions& o) { o.NormaliseLevel = normalise; });
    EditRunOptions(c, [&](TRunOptions& o) { o.CorrectSampleRate = correct; });
    // The figures below were measured on the specified line assembly (the
    // slant of an uncorrected clock is its fault; the tracking follows it).
    EditRunOptions(c, [&](TRunOptions& o) { o.SpecifiedDecoding = specified; });
    EditRunOptions(c, [&](TRunOptions& o) { o.CropNoise = false; });
    produced = c.OpenSource(file.string());
  }
  TProcessingController& c() { return *f.controller; }
  const std::vector<std::string>& lines() const { return f.frontEnd.statistics; }
};

}  // namespace

// At every level from -40 dBFS to full scale one gain brings the pass to the
// recommended level: channel pictures, the identification, and the same
// temperatures as a pass recorded at that level gives. A pass whose white
// carrier peaks 1, 3 or 6 dB beyond full scale clips: its peaks are rebuilt
// first. Every scene temperature comes out within 1 C of the scene's
// (measured: within 0.38 C at every level, 0.40 C at 1 dB, 0.50 C at 3 dB
// and 0.89 C at 6 dB of clipping, where without the rebuilding they were
// 13, 31 and 67 C off). At 6 dB the specified line assembly finds no sync:
// the sync pulses, a few samples of white between black, keep most of
// their clipping, and its slicer, set by the rebuilt picture's white, no
// longer sees them; the line tracking does.
//
// A receiver recording made at 48 or 44.1 kHz that clipped there: the
// conversion to the decoding rate smears its flat tops into overshoots,
// so its peaks are rebuilt at the recording's own rate, before the
// channels' mix is resampled (measured over seeds 3, 5 and 6: within
// 0.49 C at 1 dB and 0.65 C at 3 dB of clipping at 48 kHz, 0.58 C at
// 44.1 kHz; 20 to 26 C off without). The recorders' clocks lie some ppm
// off: at a carrier of exactly a twentieth of the rate every peak is
// rebuilt from the same sample phases, so the rebuilding's error does not
// average out (up to 2 C on the coldest patches).
TEST(LevelNormalisation, NoaaProductsAtEveryLevel) {
  synth::Options recommended = NoaaPass(120);
  recommended.LevelDb = -5;  // inside the dead band: decoded untouched
  TRun reference(recommended);
  ASSERT_TRUE(reference.produced);
  const TTemperatureMatch expected = TemperatureMatch(reference.c(), reference.recording.Truth);
  ASSERT_GE(expected.MeanError.size(), 8u);
  EXPECT_LT(expected.WorstMean, 1.0);
  const std::string unchanged = "recommended 18989: left unchanged (within 1.5 dB)";
  EXPECT_TRUE(std::any_of(reference.lines().begin(), reference.lines().end(), [&](const std::string& l) {
    return l.rfind("  Signal level: peak ", 0) == 0 && l.size() > unchanged.size() &&
           l.compare(l.size() - unchanged.size(), unchanged.size(), unchanged) == 0;
  }));

  const struct {
    double level;  // dBFS of the white carrier's peak
    int rate, channels;
    double clockPpm;
    bool specified;  // the specified line assembly, else the line tracking
  } cases[] = {{-40, 11025, 1, 0, true}, {-30, 11025, 1, 0, true}, {-20, 11025, 1, 0, true},
               {-12, 11025, 1, 0, true}, {0, 11025, 1, 0, true},   {1, 11025, 1, 0, true},
               {3, 11025, 1, 0, true},   {6, 11025, 1, 0, false},  {1, 48000, 1, 20, true},
               {3, 48000, 2, -30, true}, {3, 44100, 1, 0, true}};
  for (const auto& [level, rate, channels, clockPpm, specified] : cases) {
    synth::Options options = NoaaPass(120);
    options.LevelDb = level;
    options.HeaderRate = rate;
    options.TrueRate = rate * (1 + clockPpm * 1e-6);
    options.Channels = channels;
    TRun run(options, true, true, specified);
    const std::string what = std::to_string(level) + " dBFS, " + std::to_string(rate) + " Hz, " +
                             std::to_string(channels) + " channel(s)";
    ASSERT_TRUE(run.produced) << what;
    EXPECT_TRUE(HasLine(run.lines(), "NOAA: Chan A is all sensor 2")) << what;
    EXPECT_FALSE(run.c().Pictures().ChannelB.Empty()) << what;
    const TTemperatureMatch temperatures = TemperatureMatch(run.c(), run.recording.Truth);
    EXPECT_EQ(temperatures.MeanError.size(), expected.MeanError.size()) << what;
    EXPECT_LT(temperatures.WorstMean, 1.0) << what;
    // Only a pass that clips is rebuilt: the noise peaks of the pass at full
    // scale reach it a few times, which is no clipping. It is found at the
    // recording's own rate: the line's share is of all 120 s of samples at
    // that rate.
    const TClippingLine clipping = LoggedClipping(run.lines());
    const bool clips = level > 0;
    EXPECT_EQ(clipping.Samples > 0, clips) << what;
    if (clips) {
      EXPECT_NEAR(clipping.Samples * 100 / clipping.Percent, 120.0 * rate, 0.01 * 120 * rate) << what;
    } else {
      for (const auto& [sceneLevel, error] : temperatures.MeanError)
        EXPECT_NEAR(error, expected.MeanError.at(sceneLevel), 0.25) << what << ", scene level " << sceneLevel;
    }
    // The measured level (of the rebuilt peaks when clipped) and the gain are logged.
    const double peak = LoggedValue(run.lines(), "  Signal level: peak ");
    EXPECT_NEAR(20 * std::log10(peak / 32768), level, 0.3) << what;
  }
}

// A stereo recording whose channels differ. Converted from another rate,
// it is decoded from the channels' mean: the pass on one channel beside
// silence on the other comes out 6 dB down, and the level step brings it
// back; beside noise the mix holds half of each (24 dB of SNR). A 16-bit
// wave file at the decoding rate is replayed as recorded: its left channel.
// Channel pictures, the identification and every scene temperature as the
// mono pass gives them, or, with the pass on the right of such a file and
// noise on its left, nothing recognised.
TEST(LevelNormalisation, StereoChannelsThatDiffer) {
  const struct {
    const char* what;
    int rate;
    double noise;     // RMS of the other channel's noise, 0: silence
    bool passOnLeft;  // else on the right
    double peakDbfs;  // of the stream decoded; 0: nothing recognised
  } cases[] = {{"48 kHz, pass beside silence", 48000, 0, true, -9.02},
               {"48 kHz, noise beside the pass", 48000, 1000, false, -9.02},
               {"11025 Hz, pass beside noise", 11025, 1000, true, -3},
               {"11025 Hz, noise beside the pass", 11025, 1000, false, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    synth::Options options = NoaaPass(120);
    options.HeaderRate = k.rate;
    const auto stereo = [&](const synth::Recording& recording, const std::filesystem::path& file) {
      std::vector<int16_t> other(recording.Samples.size(), 0);
      if (k.noise > 0) FillWithNoise(other, 0, other.size(), 7, k.noise);
      const std::vector<std::vector<int16_t>> channels =
          k.passOnLeft ? std::vector{recording.Samples, other} : std::vector{other, recording.Samples};
      WriteSoundFile(file, channels, k.rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    };
    TRun run(synth::Synthesize(options), stereo);
    if (k.peakDbfs == 0) {
      // No format found in the noise, so no level to measure either.
      EXPECT_FALSE(run.produced);
      EXPECT_LT(LoggedValue(run.lines(), "  Signal level: peak "), 0);
      continue;
    }
    ASSERT_TRUE(run.produced);
    EXPECT_TRUE(HasLine(run.lines(), "NOAA: Chan A is all sensor 2"));
    const double peak = LoggedValue(run.lines(), "  Signal level: peak ");
    EXPECT_NEAR(20 * std::log10(peak / 32768), k.peakDbfs, 0.3);
    const TTemperatureMatch temperatures = TemperatureMatch(run.c(), run.recording.Truth);
    EXPECT_GE(temperatures.MeanError.size(), 8u);
    EXPECT_LT(temperatures.WorstMean, 1.0);
  }
}

// Each correction turned off keeps the fault it mends, and says nothing:
// a pass that clips is not rebuilt either, since its peaks would lie beyond
// full scale with no gain to bring them back, and gives no temperatures; a
// quiet pass gives no NOAA gain; a clock 450 ppm slow slants the lines.
TEST(RecordingCorrection, EachTurnedOffKeepsTheFault) {
  const struct {
    const char* what;
    std::function<void(synth::Options&)> set;
    bool normalise, correct;
    const char* silentPrefix;  // the correction's statistics line, not written
    std::function<void(TRun&)> expectFault;
  } cases[] = {
      {"level off, clipped", [](synth::Options& o) { o.LevelDb = 3; }, false, true, "  Clipping: ",
       [](TRun& run) {
         // The flat-topped wedges cannot be told apart: no channel
         // identification, so no temperatures.
         EXPECT_FALSE(HasLine(run.lines(), "NOAA: Chan A is all sensor 2"));
         EXPECT_TRUE(run.c().Pictures().Temperature.Empty());
       }},
      {"level off, quiet", [](synth::Options& o) { o.LevelDb = -20; }, false, true, "  Signal level: ",
       [](TRun& run) {
         EXPECT_TRUE(HasLine(run.lines(), "NOAA: Poor signal, cannot determine gain for NOAA processing!"));
         EXPECT_TRUE(run.c().Pictures().ChannelB.Empty());
       }},
      {"clock off, slow", [](synth::Options& o) { o.TrueRate = 11020; }, true, false, "  Clock: ",
       [](TRun& run) {
         EXPECT_TRUE(HasLine(run.lines(), "NOAA: channel B sync not found, no channel pictures (lines "
                                          "slanted by a wrong sampling rate setting?)."));
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    synth::Options options = NoaaPass(120);
    k.set(options);
    TRun run(options, k.normalise, k.correct);
    EXPECT_LT(LoggedValue(run.lines(), k.silentPrefix), 0);
    k.expectFault(run);
  }
}

// A recorder clock anywhere in 10900 .. 11150 Hz with the header saying
// 11025: measured, resampled to nominal, and decoded straight at the default
// settings. Both measures of the clock (envelope over long baselines, and
// the decode's line starts) agree with the truth. Clocks more than 2 % off
// (10700, 11300 Hz) take the general converter instead of the short
// interpolator, as straight.
TEST(ClockCorrection, PassesOffNominalDecodeStraight) {
  for (const double trueRate :
       {10700.0, 10900.0, 10950.7, 11020.0, 11025.0, 11029.4, 11100.3, 11150.0, 11300.0}) {
    synth::Options options = NoaaPass(300);
    options.TrueRate = trueRate;
    TRun run(options, true, true, false);  // the program's default line tracking
    const std::string what = "true rate " + std::to_string(trueRate) + " Hz";
    ASSERT_TRUE(run.produced) << what;
    const double measured = LoggedValue(run.lines(), "  Clock: sampling freq ");
    const double lineStarts = LoggedValue(run.lines(), "  Line starts give sampling freq ");
    EXPECT_NEAR(measured, trueRate, 0.05) << what;
    EXPECT_NEAR(lineStarts, trueRate, 0.05) << what;
    if (std::abs(trueRate - 11025) > 0.5) {
      EXPECT_NEAR(run.c().DecodeRun().Result().CorrectedFromRate, trueRate, 0.01) << what;
    } else {
      EXPECT_EQ(run.c().DecodeRun().Result().CorrectedFromRate, 0.0) << what;
    }

    const synth::LinePlacement placement = synth::MeasurePlacement(
        run.recording.Truth, RecordingRowStarts(run.c(), 11025));
    EXPECT_GE(placement.InPlacePercent, 99.0) << what;
    // No line lost or doubled: every row on the line after its predecessor's.
    int stepsOff = 0;
    for (size_t i = 1; i < placement.RowLine.size(); ++i)
      stepsOff += placement.RowLine[i] != placement.RowLine[i - 1] + 1;
    EXPECT_EQ(stepsOff, 0) << what;
    // Measured 0.002 .. 0.008 words RMS, worst row 0.077, over these rates.
    EXPECT_LT(placement.JitterWords, 0.1) << what;
    EXPECT_LT(placement.MaxErrorWords, 0.25) << what;
    EXPECT_TRUE(HasLine(run.lines(), "NOAA: Chan A is all sensor 2")) << what;
    EXPECT_FALSE(run.c().Pictures().ChannelB.Empty()) << what;
  }
}

// A clock the recording does not show over a long baseline is left alone: a
// pass that rises slowly out of the noise, and a recorder whose speed
// wobbles about the nominal, matched only over a second or two and were
// once resampled hundreds of ppm off, shearing every line.
TEST(ClockCorrection, AClockMatchedOnlyBrieflyIsNotApplied) {
  synth::Options pass = NoaaPass(300);
  pass.Impair.Pass = true;
  pass.Seed = synth::Options{}.Seed;  // a pass whose first seconds mislead the short baselines
  synth::Options wobble = NoaaPass(120);
  wobble.Impair.WobblePercent = 1;
  for (const auto& [what, options] : {std::pair{"pass", pass}, std::pair{"wobble", wobble}}) {
    TRun run(options, true, true, false);  // as the program decodes by default
    ASSERT_TRUE(run.produced) << what;
    EXPECT_EQ(run.c().DecodeRun().Result().CorrectedFromRate, 0.0) << what;
    EXPECT_LT(LoggedValue(run.lines(), "  Clock: sampling freq "), 0) << what;
    EXPECT_GE(LoggedValue(run.lines(), "  Clock: lines matched over "), 0) << what;
    // The wobble moves the lines by several words either way, which no row
    // start follows; the pass keeps its lines where they were sent.
    if (options.Impair.Pass) {
      const synth::LinePlacement placement = synth::MeasurePlacement(
          run.recording.Truth, RecordingRowStarts(run.c(), 11025));
      EXPECT_GE(placement.InPlacePercent, 98.0) << what;
    }
  }
}

// A rate the user chose is the one the decoder assumes: nothing resampled,
// and the statistics say why.
TEST(ClockCorrection, ARateChosenByTheUserTurnsItOff) {
  synth::Options options = NoaaPass(60);
  options.TrueRate = 11030;
  TControllerFixture f;
  const auto file = f.dir / "pass.wav";
  synth::WriteWave(file, synth::Synthesize(options));
  f.controller->Commands().SetSampleRate(11030);
  f.controller->OpenSource(file.string());
  EXPECT_TRUE(HasLine(f.frontEnd.statistics,
                     "  Sampling freq 11030 Hz chosen by the user: clock not corrected"));
  EXPECT_EQ(f.controller->DecodeRun().Result().CorrectedFromRate, 0.0);

  TControllerFixture batch;
  const auto out = batch.dir / "out" / "pass.png";
  std::filesystem::create_directories(out.parent_path());
  RunArguments(*batch.controller, {file.string(), out.string(), "F11030"});
  EXPECT_TRUE(HasLine(batch.frontEnd.statistics,
                     "  Sampling freq 11030 Hz chosen by the user: clock not corrected"));
}

// A recording at the nominal rate and near the recommended level decodes as
// it always did: the corrections only add their own lines, and with the
// three settings off not even those.
TEST(RecordingCorrection, AnUntouchedRecordingKeepsTheStatisticsLineForLine) {
  synth::Options options = NoaaPass(120);
  options.LevelDb = -5;
  const auto added = [](const std::string& line) {
    for (const char* prefix : {"  Clipping: ", "  Signal level: ", "  Clock: ", "  Line starts give "})
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  };
  // Times differ from run to run; everything else must not.
  const auto untimed = [&](const std::vector<std::string>& lines, bool dropAdded) {
    std::vector<std::string> kept;
    for (std::string line : lines) {
      if (dropAdded && added(line)) continue;
      if (line.find("time") != std::string::npos || line.find(" ms") != std::string::npos)
        line.erase(std::remove_if(line.begin(), line.end(), ::isdigit), line.end());
      kept.push_back(line);
    }
    return kept;
  };
  TRun on(options);
  TRun off(options, false, false);
  ASSERT_TRUE(on.produced);
  ASSERT_TRUE(off.produced);
  EXPECT_EQ(untimed(on.lines(), true), untimed(off.lines(), false));
  EXPECT_EQ(std::count_if(on.lines().begin(), on.lines().end(), added), 4);
  EXPECT_EQ(std::count_if(off.lines().begin(), off.lines().end(), added), 0);
}
