// The wave path through the whole chain on synthesized recordings: the
// statistics of a run in their order, captions, the acceptance test, the
// second and third analysis positions, the undetermined-type question, the
// detector configuration and stopping a run.

#include <gtest/gtest.h>

#include "ControllerFixture.h"
#include "decoder/SignalVideoDecode.h"
#include "support/WaveFileBuilder.h"

namespace {

using testsupport::FindLine;
using testsupport::MeteorRecording;
using testsupport::NoaaRecording;
using testsupport::NoiseRecording;
using testsupport::SharedRecording;
using testsupport::Synthesized;
using testsupport::TControllerFixture;

const char* const WrongFileMessage =
    ": Orbitview expects an 11025 Hz sampling rate wave  file lasting at least 30 seconds.";
const char* const ProgramTitle = "Orbitview - Quillmoor's weather satellite decoder";

// line is prefix, a decimal number, then suffix.
bool IsTimed(const std::string& line, const std::string& prefix, const std::string& suffix) {
  if (line.size() <= prefix.size() + suffix.size() || line.rfind(prefix, 0) != 0 ||
      line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const auto number = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string SizeLine(const char* name, const TExtBitmap& picture) {
  return std::string(name) + " bitmap: " + std::to_string(picture.Width()) + " (W) x  " +
         std::to_string(picture.Height()) + " (H)";
}

std::vector<std::string> SizeLines(TProcessingController& c) {
  return {SizeLine("Main", c.Pictures().Main), SizeLine("Channel A", c.Pictures().ChannelA),
          SizeLine("Channel B", c.Pictures().ChannelB),
          SizeLine("Channel C", c.Pictures().FalseColour)};
}

std::vector<std::string> Titles(const std::vector<std::string>& calls) {
  std::vector<std::string> titles;
  for (const auto& call : calls)
    if (call.rfind("Title ", 0) == 0) titles.push_back(call.substr(6));
  return titles;
}

TEST(WavePath, CompleteNoaaRunWritesItsStatisticsInOrder) {
  TControllerFixture f;
  auto& c = *f.controller;
  // The specified sequence: nothing converted, levelled or resampled, and
  // the specified detector (the automatic choice adds its video SNR line).
  EditRunOptions(c, [&](TRunOptions& o) { o.DetectorBandwidth = dbNarrow; });
  EditRunOptions(c, [&](TRunOptions& o) { o.ConvertOtherFormats = false; });
  EditRunOptions(c, [&](TRunOptions& o) { o.NormaliseLevel = false; });
  EditRunOptions(c, [&](TRunOptions& o) { o.CorrectSampleRate = false; });
  EditRunOptions(c, [&](TRunOptions& o) { o.LayoutRecognition = false; });
  ASSERT_TRUE(c.OpenSource(NoaaRecording().string()));
  const auto& lines = f.frontEnd.statistics;
  ASSERT_EQ(lines, c.Statistics());

  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Signal analysis at 0.50 into the file...");
  const size_t net = FindLine(lines, "Net signal analysis time: ");
  ASSERT_LT(net + 8, lines.size());
  EXPECT_TRUE(IsTimed(lines[net], "Net signal analysis time: ", " msec")) << lines[net];
  EXPECT_EQ(FindLine(lines, "  analyser recognised NOAA APT"), net - 1);
  EXPECT_EQ(lines[net + 1], "Using ACF to measure sampling frequency");
  EXPECT_TRUE(IsTimed(lines[net + 2], "ACF analysis time: ", " msec.")) << lines[net + 2];
  EXPECT_EQ(lines[net + 3], "  ACF derived sampling freq: 11025 Hz  (using 0 Hz tone)");
  EXPECT_EQ(lines[net + 4], "Wave file processing time: " +
                                std::to_string(c.DecodeRun().Decoder().DecodeTime()) +
                                " millisecs (elapsed)");
  EXPECT_TRUE(IsTimed(lines[net + 5], "  Signal_source    ", " ms")) << lines[net + 5];
  EXPECT_TRUE(IsTimed(lines[net + 6], "  AM_demod2    ", " ms")) << lines[net + 6];
  EXPECT_TRUE(IsTimed(lines[net + 7], "  Video_decoder    ", " ms")) << lines[net + 7];

  // NOAA processing's lines, then the post-processing time, then the sizes.
  const size_t post = FindLine(lines, "Video post-processing time: ", net + 8);
  ASSERT_EQ(post + 5, lines.size());
  const std::vector<std::string> noaaLines(lines.begin() + long(net) + 8,
                                           lines.begin() + long(post));
  EXPECT_TRUE(Contains(noaaLines, "NOAA: Chan A is all sensor 2"));
  EXPECT_EQ(lines[post], "Video post-processing time: " +
                             std::to_string(c.DecodeRun().Decoder().FinishTime()) +
                             " millisecs (elapsed)");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + long(post) + 1, lines.end()), SizeLines(c));

  EXPECT_TRUE(c.Source().IsNoaa);
  EXPECT_EQ(c.Pictures().Main.Width(), 2080);
  EXPECT_GT(c.Pictures().Main.Height(), 200);
  for (TExtBitmap* channel : {&c.Pictures().ChannelA, &c.Pictures().ChannelB, &c.Pictures().FalseColour,
                              &c.Pictures().Temperature})
    EXPECT_FALSE(channel->Empty());
  EXPECT_TRUE(c.UnsavedResults());
}

TEST(WavePath, CaptionAndTitleNameTheSourceAndTheSatellite) {
  TControllerFixture f;
  auto& c = *f.controller;
  const std::string source = NoaaRecording().string();
  ASSERT_TRUE(c.OpenSource(source));
  const std::string caption = "noaa - NOAA 14 - Quillmoor's weather satellite decoder";
  EXPECT_EQ(c.Source().Stem, "noaa");
  EXPECT_EQ(c.Source().Caption, caption);
  // An empty ImageFolder is filled with the source's folder; the base name
  // keeps everything up to the last dot.
  EXPECT_EQ(c.Source().OutputBaseName, source.substr(0, source.size() - 3));
  const auto& calls = f.frontEnd.calls;
  const auto stem = std::find(calls.begin(), calls.end(), "Caption noaa");
  ASSERT_NE(stem, calls.end());
  EXPECT_NE(std::find(stem, calls.end(), "Caption " + caption), calls.end());
  // The title follows the caption, and returns to the program's at the end
  // of post-processing.
  const auto titles = Titles(calls);
  ASSERT_GE(titles.size(), 2u);
  EXPECT_EQ(titles.front(), caption);
  EXPECT_EQ(titles.back(), ProgramTitle);
  EXPECT_EQ(calls.front(), "RunStarted(wave)");
  EXPECT_EQ(calls.back(), "RunEnded");
}

TEST(WavePath, MeteorAfterNoaaGivesOnlyAMainPicture) {
  TControllerFixture f;
  auto& c = *f.controller;
  ASSERT_TRUE(c.OpenSource(NoaaRecording().string()));
  ASSERT_FALSE(c.Pictures().ChannelA.Empty());

  ASSERT_TRUE(c.OpenSource(MeteorRecording().string()));
  EXPECT_EQ(c.Source().Caption, "meteor - Meteor - Quillmoor's weather satellite decoder");
  EXPECT_FALSE(c.Source().IsNoaa);
  EXPECT_EQ(c.DecodeRun().Decoder().DecodeParameters(), dpMeteor);
  EXPECT_EQ(c.Pictures().Main.Width(), 1060);
  const auto& lines = f.frontEnd.statistics;
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"Channel A bitmap: 0 (W) x  0 (H)",
                                      "Channel B bitmap: 0 (W) x  0 (H)",
                                      "Channel C bitmap: 0 (W) x  0 (H)"}));
  EXPECT_EQ(FindLine(lines, "NOAA: "), lines.size());
}

TEST(WavePath, AcceptsOnly11025HzFilesOfAtLeastThirtySeconds) {
  testsupport::TempDir dir;
  const auto garbage = dir / "garbage.wav";
  testsupport::WriteBytes(garbage, std::vector<uint8_t>(200, 'x'));
  const auto fast = SharedRecording("fast.wav", [] { return Synthesized(synth::Format::Noaa, 70, 22050); });
  // 40 s at 11025 Hz in layouts the reader does not replay itself.
  const auto deep = testsupport::TWaveFileBuilder().BitsPerSample(24)
                        .DataBytes(std::vector<uint8_t>(40 * 11025 * 3, 0)).WriteTo(dir / "deep.wav");
  const auto three = testsupport::TWaveFileBuilder().Channels(3)
                         .DataBytes(std::vector<uint8_t>(40 * 11025 * 6, 0)).WriteTo(dir / "three.wav");
  struct TCase {
    const char* what;
    std::filesystem::path file;
    bool convert;  // other formats converted
    bool accepted;
    std::string message;  // empty: none
  };
  const std::vector<TCase> cases = {
      {"29.9 s", testsupport::ShortRecording(), false, false, WrongFileMessage},
      {"30.0 s", SharedRecording("thirty.wav", [] { return Synthesized(synth::Format::Noaa, 30); }),
       false, true, ""},
      {"22050 Hz", fast, false, false, WrongFileMessage},
      // A header that cannot be read is named, so the user is not left with
      // an empty result and no reason.
      {"unreadable header", garbage, false, false,
       ": " + garbage.string() +
           " is not a wave recording: no RIFF WAVE header with \"fmt \" and \"data\" chunks."},
      {"missing file", dir / "absent.wav", false, false,
       ": " + (dir / "absent.wav").string() + " does not exist."},
      // Without the converter the right rate is not enough: other samples
      // would replay as the wrong ones.
      {"24-bit", deep, false, false,
       ": " + deep.string() + " holds Signed 24 bit PCM samples in 1 channel(s); without "
       "conversion only 8 or 16-bit PCM, mono or stereo, is read."},
      {"3 channels", three, false, false,
       ": " + three.string() + " holds Signed 16 bit PCM samples in 3 channel(s); without "
       "conversion only 8 or 16-bit PCM, mono or stereo, is read."},
      // Converted, the rate no longer matters, but the length still does;
      // what cannot be read says why in the converter's words.
      {"29.9 s, converting", testsupport::ShortRecording(), true, false, WrongFileMessage},
      {"22050 Hz, converted", fast, true, true, ""},
      {"unreadable, converting", garbage, true, false,
       ": " + garbage.string() + " cannot be read as a recording: Format not recognised."},
      {"missing file, converting", dir / "absent.wav", true, false,
       ": " + (dir / "absent.wav").string() + " does not exist."},
  };
  for (const auto& k : cases) {
    TControllerFixture f;
    EditRunOptions(*f.controller, [&](TRunOptions& o) { o.ConvertOtherFormats = k.convert; });
    const bool produced = f.controller->OpenSource(k.file.string());
    const auto& lines = f.frontEnd.statistics;
    const bool analysed = FindLine(lines, "Net signal analysis time: ") < lines.size();
    EXPECT_EQ(analysed, k.accepted) << k.what;
    if (!k.accepted) {
      EXPECT_FALSE(produced) << k.what;
      EXPECT_TRUE(lines.empty()) << k.what;
      EXPECT_EQ(f.frontEnd.calls.back(), "RunEnded") << k.what;
      EXPECT_FALSE(f.controller->Running()) << k.what;
    }
    EXPECT_EQ(f.frontEnd.messages, k.message.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{k.message})
        << k.what;
  }
}

// A NOAA pass of `seconds` with noise over [noiseFrom, noiseTo) seconds.
synth::Recording NoaaWithNoise(double seconds, double noiseFrom, double noiseTo) {
  synth::Recording recording = Synthesized(synth::Format::Noaa, seconds);
  testsupport::FillWithNoise(recording.Samples, size_t(noiseFrom * 11025),
                             size_t(noiseTo * 11025), 3);
  return recording;
}

TEST(WavePath, UnrecognisedMiddleIsRetriedAtFourThenSixTenths) {
  // 109 s: the 9 s stretch analysed starts at 40 s for 0.4, 50 s for 0.5
  // and 60 s for 0.6.
  struct TCase {
    const char* name;
    double noiseFrom, noiseTo;
    std::vector<std::string> analyses;
  };
  const std::vector<TCase> cases = {
      {"pass-then-noise.wav", 49.5, 109, {"0.50", "0.40"}},
      {"noise-then-pass.wav", 0, 59.5, {"0.50", "0.40", "0.60"}},
  };
  for (const auto& k : cases) {
    const auto file =
        SharedRecording(k.name, [&] { return NoaaWithNoise(109, k.noiseFrom, k.noiseTo); });
    TControllerFixture f;
    EXPECT_TRUE(f.controller->OpenSource(file.string())) << k.name;
    EXPECT_TRUE(f.controller->Source().IsNoaa) << k.name;
    EXPECT_TRUE(f.frontEnd.questions.empty()) << k.name;
    const auto& lines = f.frontEnd.statistics;
    size_t at = 0;
    for (const auto& position : k.analyses) {
      const std::string line = "Signal analysis at " + position + " into the file...";
      at = FindLine(lines, line, at);
      EXPECT_LT(at, lines.size()) << k.name << ": " << line;
    }
    const size_t net = FindLine(lines, "Net signal analysis time: ");
    EXPECT_LT(at, net) << k.name;
    EXPECT_EQ(FindLine(lines, "Signal analysis at ", at + 1), lines.size()) << k.name;
    EXPECT_EQ(FindLine(lines, "  analyser recognised NOAA APT"), net - 1) << k.name;
  }
}

TEST(WavePath, UndeterminedTypeAnsweredNoKeepsThePreviousPictures) {
  TControllerFixture f;
  auto& c = *f.controller;
  ASSERT_TRUE(c.OpenSource(NoaaRecording().string()));
  const auto before = SizeLines(c);
  const std::string caption = c.Source().Caption;

  EXPECT_FALSE(c.OpenSource(NoiseRecording().string()));
  EXPECT_EQ(f.frontEnd.questions,
            std::vector<std::string>{"Orbitview cannot determine satellite type"});
  ASSERT_EQ(f.frontEnd.questionDefaults.size(), 1u);
  EXPECT_EQ(f.frontEnd.questionDefaults[0], aaNo);
  EXPECT_NE(f.frontEnd.questionTexts[0].find("Continue processing as a NOAA satellite?"),
            std::string::npos);
  // Nothing decoded: the sizes are those of the previous run, the names stay.
  const auto& lines = f.frontEnd.statistics;
  EXPECT_EQ(FindLine(lines, "Wave file processing time: "), lines.size());
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), before);
  EXPECT_EQ(SizeLines(c), before);
  EXPECT_EQ(c.Source().Stem, "noaa");
  EXPECT_EQ(c.Source().Caption, caption);
  EXPECT_TRUE(c.Source().IsNoaa);
  EXPECT_EQ(f.frontEnd.calls.back(), "RunEnded");
}

TEST(WavePath, UndeterminedTypeAnsweredYesIsDecodedAsNoaa) {
  TControllerFixture f;
  auto& c = *f.controller;
  ASSERT_TRUE(c.OpenSource(MeteorRecording().string()));
  f.frontEnd.answerOverride = aaYes;
  // Noise holds no line sync: the run yields nothing and says why.
  EXPECT_FALSE(c.OpenSource(NoiseRecording().string()));
  EXPECT_EQ(f.frontEnd.questions.size(), 1u);
  EXPECT_TRUE(c.Source().IsNoaa);
  EXPECT_EQ(c.DecodeRun().Decoder().DecodeParameters(), dpNOAAapt);
  EXPECT_EQ(c.Source().Caption, "noise - NOAA 14 - Quillmoor's weather satellite decoder");
  const auto& lines = f.frontEnd.statistics;
  const size_t replay = FindLine(lines, "Wave file processing time: ");
  EXPECT_LT(replay, lines.size());
  EXPECT_LT(FindLine(lines, "No picture: no line sync was found in the recording.", replay),
            lines.size());
  EXPECT_TRUE(c.Pictures().Main.Empty());
  // All three positions were tried before asking.
  EXPECT_LT(FindLine(lines, "Signal analysis at 0.60 into the file..."), lines.size());
}

// The run opens its recording once and holds it to the end: a file removed
// during the run still decodes in full, while one cut to nothing under the
// run leaves every later step without samples, and each says so where it
// happens.
TEST(WavePath, TheRunHoldsItsRecordingOpenAndLogsReadFailuresWhereTheyHappen) {
  struct TCase {
    const char* what;
    std::string changedAt;  // the notification at which the file changes
    bool removed;           // removed, else cut to 0 bytes
    bool analysisFails;  // no position recognises the type, and the reason is logged
    bool produced;
  };
  const std::vector<TCase> cases = {
      {"removed before the analysis", "Progress Analysing signal 0", true, false, true},
      {"removed before the replay", "Caption copy", true, false, true},
      {"cut before the analysis", "Progress Analysing signal 0", false, true, false},
      {"cut before the replay", "Caption copy", false, false, false},
  };
  for (const auto& k : cases) {
    TControllerFixture f;
    auto& c = *f.controller;
    // A level or clock correction would take the recording into memory.
    EditRunOptions(c, [&](TRunOptions& o) { o.NormaliseLevel = false; });
    EditRunOptions(c, [&](TRunOptions& o) { o.CorrectSampleRate = false; });
    const auto file = f.dir / "copy.wav";
    std::filesystem::copy_file(NoaaRecording(), file);
    f.frontEnd.answerOverride = aaYes;  // decode an undetermined type as NOAA
    f.frontEnd.onCall = [&](const std::string& call) {
      if (call != k.changedAt) return;
      if (k.removed)
        std::filesystem::remove(file);
      else
        std::filesystem::resize_file(file, 0);
    };
    EXPECT_EQ(c.OpenSource(file.string()), k.produced) << k.what;
    const auto& lines = f.frontEnd.statistics;

    const size_t net = FindLine(lines, "Net signal analysis time: ");
    const std::vector<std::string> analysis(lines.begin(), lines.begin() + long(net));
    // The file's first bytes may still be in the read buffer, so the first
    // position may get as far as reading samples before it finds none.
    EXPECT_EQ(Contains(analysis, "Error in AnalyseFile: Can't get wave file information."),
              k.analysisFails)
        << k.what;
    EXPECT_EQ(Contains(analysis, "  analyser recognised NOAA APT"), !k.analysisFails) << k.what;
    EXPECT_FALSE(Contains(lines, "Error opening file " + file.string())) << k.what;
    EXPECT_LT(FindLine(lines, "Wave file processing time: ", net), lines.size()) << k.what;
    EXPECT_EQ(Contains(lines, "No picture: no line sync was found in the recording."), !k.produced)
        << k.what;
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), SizeLines(c)) << k.what;
    EXPECT_EQ(c.Pictures().Main.Empty(), !k.produced) << k.what;
    EXPECT_EQ(f.frontEnd.calls.back(), "RunEnded") << k.what;
  }
}

// A stage that raises in the middle of the replay: the synchronous detector
// refuses blocks too short for its count trailer. The reason is logged before
// the replay's time, and post-processing goes on with what was decoded
// (nothing here), not with the blank rows the decoder had set aside.
TEST(WavePath, AStageThatRaisesDuringTheReplayIsLogged) {
  TControllerFixture f;
  auto& c = *f.controller;
  EditRunOptions(c, [&](TRunOptions& o) { o.TapeInput = true; });
  c.DecodeRun().Source().SetBufferSamples(8);
  EXPECT_FALSE(c.OpenSource(NoaaRecording().string()));
  const auto& lines = f.frontEnd.statistics;
  const size_t replay = FindLine(lines, "Wave file processing time: ");
  ASSERT_LT(replay, lines.size());
  ASSERT_GT(replay, 0u);
  EXPECT_EQ(lines[replay - 1],
            "synchronous AM detector: a block needs at least 12 samples for its count trailer, "
            "got 8");
  EXPECT_LT(FindLine(lines, "No picture: no line sync was found in the recording.", replay),
            lines.size());
  EXPECT_EQ(f.frontEnd.calls.back(), "RunEnded");
}

// A data chunk that claims more than the file holds (a recording cut off
// while it was written) decodes the part that is there, with no error.
TEST(WavePath, ARecordingThatEndsEarlyDecodesWhatItHolds) {
  TControllerFixture full;
  ASSERT_TRUE(full.controller->OpenSource(NoaaRecording().string()));
  const int fullRows = full.controller->Pictures().Main.Height();

  TControllerFixture f;
  const auto file = f.dir / "cut.wav";
  std::filesystem::copy_file(NoaaRecording(), file);
  // The 120 s header stays; 60 s of samples remain.
  std::filesystem::resize_file(file, 44 + 60 * 11025 * 2);
  ASSERT_TRUE(f.controller->OpenSource(file.string()));
  const int rows = f.controller->Pictures().Main.Height();
  EXPECT_NEAR(rows, fullRows / 2, 4);
  const auto& lines = f.frontEnd.statistics;
  EXPECT_EQ(FindLine(lines, "Error"), lines.size());
  EXPECT_EQ(FindLine(lines, "No picture"), lines.size());
}

TEST(WavePath, DetectorBandwidthAndTapsFollowTheInputFilterAndTheType) {
  const auto resurs = SharedRecording("resurs.wav",
                                      [] { return Synthesized(synth::Format::Resurs, 60); });
  auto noisy = [](const char* name, double snr) {
    return SharedRecording(name, [snr] {
      synth::Options options;
      options.Seconds = 60;
      options.Impair.SnrDb = snr;
      return synth::Synthesize(options);
    });
  };
  const auto weak = noisy("noaa.20dB.wav", 20);
  const auto weaker = noisy("noaa.8dB.wav", 8);
  struct TCase {
    std::filesystem::path file;
    bool inputFilter;
    int32_t setting;  // DetectorBandwidth
    int32_t bandwidth, taps;
    bool matched;
    const char* snrLine;  // the start of the auto choice's line, or null for none
    const char* band = nullptr;  // the band it names
    bool specified = false;      // SpecifiedDecoding
  };
  const std::vector<TCase> cases = {
      {MeteorRecording(), false, dbNarrow, 1350, 21, false, nullptr},
      {NoaaRecording(), false, dbNarrow, 1350, 21, false, nullptr},
      {MeteorRecording(), true, dbNarrow, 1250, 47, false, nullptr},
      {resurs, true, dbNarrow, 1250, 47, false, nullptr},
      {NoaaRecording(), true, dbNarrow, 1100, 47, false, nullptr},
      // The whole video band, whatever the input filter and the type.
      {NoaaRecording(), true, dbFull, 2100, 63, true, nullptr},
      {MeteorRecording(), false, dbFull, 2100, 63, true, nullptr},
      // Auto: the measured video SNR of a NOAA recording logged, and the
      // band that gives the better picture at it: wide when clean (a video
      // SNR of 58 dB), full at 20 dB (22 dB), narrow at 8 dB (9 dB).
      {NoaaRecording(), false, dbAuto, 2300, 127, false, "Video SNR: 5", "wide detector bandwidth (2300 Hz)"},
      {weak, false, dbAuto, 2100, 63, true, "Video SNR: 2", "full detector bandwidth (2100 Hz)"},
      {weaker, false, dbAuto, 1350, 21, false, "Video SNR: ", "narrow detector bandwidth (1350 Hz)"},
      {MeteorRecording(), false, dbAuto, 1350, 21, false, nullptr},
      // The specified line assembly keeps the specified detector.
      {NoaaRecording(), false, dbAuto, 1350, 21, false, nullptr, nullptr, true},
      {NoaaRecording(), false, dbFull, 1350, 21, false, nullptr, nullptr, true},
  };
  for (const auto& k : cases) {
    TControllerFixture f;
    auto& c = *f.controller;
    EditRunOptions(c, [&](TRunOptions& o) { o.InputFilter = k.inputFilter; });
    EditRunOptions(c, [&](TRunOptions& o) { o.DetectorBandwidth = TDetectorBandwidth(k.setting); });
    EditRunOptions(c, [&](TRunOptions& o) { o.SpecifiedDecoding = k.specified; });
    const std::string what = k.file.filename().string() + (k.inputFilter ? " filter" : "") +
                             (k.specified ? " specified" : "") + " setting " +
                             std::to_string(k.setting);
    EXPECT_TRUE(c.OpenSource(k.file.string())) << what;
    EXPECT_EQ(c.DecodeRun().AmDemod().Bandwidth(), k.bandwidth) << what;
    EXPECT_EQ(c.DecodeRun().AmDemod().FilterTaps(), k.taps) << what;
    EXPECT_EQ(c.DecodeRun().Decoder().MatchedSampling(), k.matched) << what;
    EXPECT_EQ(c.DecodeRun().AmDemod().SampleRate(), 11025) << what;
    EXPECT_EQ(c.DecodeRun().AmDemod().CarrierFrequency(), 2400) << what;
    EXPECT_EQ(c.DecodeRun().Source().DataSink(), &c.DecodeRun().AmDemod()) << what;
    EXPECT_FALSE(c.DecodeRun().Decoder().StreamOptions().TapeInput) << what;
    const auto& lines = f.frontEnd.statistics;
    const size_t snr = FindLine(lines, "Video SNR: ");
    if (!k.snrLine) {
      EXPECT_EQ(snr, lines.size()) << what;
      continue;
    }
    // After the rate measurement's lines, before the replay.
    ASSERT_LT(snr, lines.size()) << what;
    EXPECT_EQ(lines[snr].rfind(k.snrLine, 0), 0u) << lines[snr];
    EXPECT_NE(lines[snr].find(k.band), std::string::npos) << lines[snr];
    EXPECT_GT(snr, FindLine(lines, "  ACF derived sampling freq: "));
    EXPECT_LT(snr, FindLine(lines, "Wave file processing time: "));
  }
}

TEST(WavePath, TapeInputGoesThroughTheSynchronousDetectorAtAFourFifthsRate) {
  TControllerFixture f;
  auto& c = *f.controller;
  c.Commands().SetSampleRate(11030);
  EditRunOptions(c, [&](TRunOptions& o) { o.TapeInput = true; });
  // The synchronous detector keeps its table whatever the detector bandwidth.
  EditRunOptions(c, [&](TRunOptions& o) { o.DetectorBandwidth = dbFull; });
  EXPECT_TRUE(c.OpenSource(NoaaRecording().string()));
  EXPECT_FALSE(c.DecodeRun().Decoder().MatchedSampling());
  EXPECT_EQ(c.DecodeRun().Source().DataSink(), &c.DecodeRun().AmSyncDet());
  EXPECT_EQ(c.DecodeRun().AmSyncDet().DataSink(), static_cast<TSignalProcessor*>(&c.DecodeRun().Decoder()));
  EXPECT_TRUE(c.DecodeRun().Decoder().StreamOptions().TapeInput);
  EXPECT_EQ(c.DecodeRun().Decoder().RXSampleRate(), 9604);  // 11030 x 9600 / 11025, truncated
  EXPECT_EQ(c.DecodeRun().AmSyncDet().Bandwidth(), 1350);
  EXPECT_EQ(c.DecodeRun().AmSyncDet().FilterTaps(), 21);
  EXPECT_EQ(c.DecodeRun().AmSyncDet().SampleRate(), 11025);
  // The stage lines follow the chain as it was run.
  const auto& lines = f.frontEnd.statistics;
  const size_t stages = FindLine(lines, "  Signal_source    ");
  ASSERT_LT(stages + 2, lines.size());
  EXPECT_TRUE(IsTimed(lines[stages + 1], "  AM_sync_det    ", " ms")) << lines[stages + 1];
  EXPECT_TRUE(IsTimed(lines[stages + 2], "  Video_decoder    ", " ms")) << lines[stages + 2];

  // The next run without tape input re-points the source and the rate.
  EditRunOptions(c, [&](TRunOptions& o) { o.TapeInput = false; });
  EXPECT_TRUE(c.OpenSource(NoaaRecording().string()));
  EXPECT_EQ(c.DecodeRun().Source().DataSink(), &c.DecodeRun().AmDemod());
  EXPECT_FALSE(c.DecodeRun().Decoder().StreamOptions().TapeInput);
  EXPECT_EQ(c.DecodeRun().Decoder().RXSampleRate(), 11030);
}

TEST(WavePath, AStoredRateFarOffDecodesAtTheNominalRate) {
  // 250000 Hz cannot come from the window (nor would 250000 x 9600 fit in 32
  // bits); the nominal rate is used, with and without tape input.
  TControllerFixture f;
  auto& c = *f.controller;
  c.Commands().SetSampleRate(250000);
  EditRunOptions(c, [&](TRunOptions& o) { o.TapeInput = true; });
  c.OpenSource(NoaaRecording().string());
  EXPECT_EQ(c.DecodeRun().Decoder().RXSampleRate(), 9600);
  EditRunOptions(c, [&](TRunOptions& o) { o.TapeInput = false; });
  EXPECT_TRUE(c.OpenSource(NoaaRecording().string()));
  EXPECT_EQ(c.DecodeRun().Decoder().RXSampleRate(), 11025);
  EXPECT_EQ(c.Settings().SampleRate.Value(), 250000);  // the stored value is left alone
}

// The percentage of the last replay progress shown, or -1.
int ReplayPercent(const std::vector<std::string>& calls) {
  const std::string replay = "Progress Processing wave file ";
  for (auto call = calls.rbegin(); call != calls.rend(); ++call)
    if (call->rfind(replay, 0) == 0) return std::stoi(call->substr(replay.size()));
  return -1;
}

TEST(WavePath, StopRequestedDuringTheReplayPostProcessesWhatWasDecoded) {
  TControllerFixture full;
  ASSERT_TRUE(full.controller->OpenSource(NoaaRecording().string()));
  const int fullHeight = full.controller->Pictures().Main.Height();

  TControllerFixture f;
  auto& c = *f.controller;
  // Esc pressed while the window handles its events half-way through.
  f.frontEnd.onPendingEvents = [&] {
    if (ReplayPercent(f.frontEnd.calls) >= 50) c.SetStopRequested(true);
  };
  EXPECT_TRUE(c.OpenSource(NoaaRecording().string()));
  EXPECT_GT(c.Pictures().Main.Height(), 0);
  EXPECT_LT(c.Pictures().Main.Height(), fullHeight * 3 / 4);
  EXPECT_EQ(Titles(f.frontEnd.calls).back(), ProgramTitle);
}

}  // namespace
