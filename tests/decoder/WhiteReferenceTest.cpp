// Meteor and Resurs carry a white reference in every line; the gain puts it
// at a fixed share of full scale whether or not the black level is taken
// off first.

#include <gtest/gtest.h>

#include <vector>

#include "DecodeChain.h"
#include "SynthCases.h"
#include "decoder/Grey16Image.h"
#include "decoder/LevelCorrection.h"
#include "decoder/ReferenceLevels.h"
#include "decoder/StretchStats.h"

namespace {

using decodertest::TDecodeChain;

// Means of the white reference and the black stretch of a corrected
// picture, on the 8-bit scale (the 14-bit values over 64).
struct TStretchLevels {
  double White = 0;
  double Black = 0;
};

TStretchLevels CorrectedLevels(const TSatelliteVideoDecoder& decoder, TDecodeParameters format,
                               bool autoBlack) {
  const IplImage& raw = *decoder.RawPicture();
  const float* avg = decoder.AverageLine().data();
  const TAverageLineMeasures m = MeasureAverageLine(avg, raw.width, format, 11025,
                                                    decoder.SyncCycles(), decoder.SyncFrequency());
  TReferenceStretches ref = LocateReferences(raw, avg, m, format, 11025, nullptr);
  ref.H = AdvanceWhiteStretch(ref.H, ref.L, avg, raw.width, m.SyncLevel);

  TFinishSettings settings;
  settings.Format = format;
  settings.SyncCycles = decoder.SyncCycles();
  settings.SyncFrequency = decoder.SyncFrequency();
  settings.AutoBlack = autoBlack;
  settings.CropNoise = false;
  TIplImagePtr work = CloneImage(raw);
  CorrectLevels(work, avg, settings, nullptr, nullptr);

  TStretchLevels levels;
  for (int r = 0; r < work->height; ++r) {
    levels.White += StretchMean(Row16(*work, r), work->width, ref.H, ref.L);
    levels.Black += StretchMean(Row16(*work, r), work->width, ref.J, ref.M - ref.J - 1);
  }
  levels.White /= 64.0 * work->height;
  levels.Black /= 64.0 * work->height;
  return levels;
}

TEST(WhiteReference, LandsAtItsShareOfFullScaleWithAndWithoutAutoBlack) {
  struct TRecordingCase {
    const char* what;
    double levelDb, depth, startPhase;
  };
  // The synthesizer's defaults, and a quieter carrier with a shallower
  // modulation (black at a fifth of white) that starts mid-line.
  const TRecordingCase recordings[] = {{"defaults", -3, 0.9, 0}, {"quiet, shallow", -14, 0.8, 0.37}};
  const struct {
    TDecodeParameters format;
    synth::Format synthFormat;
    double white, tolerance;
  } formats[] = {
      // Meteor's stretch covers the wedge's seven brightest steps: once black
      // is off, the top one (7/8 of full modulation) passes full scale and
      // clips, taking about one level off the mean.
      {dpMeteor, synth::Format::Meteor, 150, 1.5},
      {dpResurs, synth::Format::Resurs, 159, 0.25},
  };

  for (const auto& format : formats)
    for (const auto& recording : recordings) {
      synth::Options options;
      options.Format = format.synthFormat;
      options.Seconds = 60;
      options.LevelDb = recording.levelDb;
      options.ModulationDepth = recording.depth;
      options.StartPhase = recording.startPhase;
      TDecodeChain chain(format.format);
      decodertest::DecodeRecording(chain, synth::Synthesize(options));
      ASSERT_NE(chain.Decoder.RawPicture(), nullptr);

      for (bool autoBlack : {false, true}) {
        SCOPED_TRACE(testing::Message() << int(format.format) << " " << recording.what
                                        << (autoBlack ? " auto black" : ""));
        const TStretchLevels levels = CorrectedLevels(chain.Decoder, format.format, autoBlack);
        EXPECT_NEAR(levels.White, format.white, format.tolerance);
        // Auto black takes the carrier's black off; without it black keeps
        // its share of the reference.
        if (autoBlack)
          EXPECT_LT(levels.Black, 2.0);
        else
          EXPECT_GT(levels.Black, 10.0);
      }
    }
}

}  // namespace
