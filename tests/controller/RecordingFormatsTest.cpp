// Recordings in the formats, rates and containers receivers and archives
// write, converted to the 11025 Hz stream and decoded; and the files that
// cannot be read, refused by name.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdio>
#include <fstream>

#include "ControllerFixture.h"
#include "RecordingTruth.h"
#include "controller/ExitCodes.h"
#include "decoder/DecodeChain.h"
#include "signal/SoundFiles.h"
#include "support/SoundFileWriter.h"

using namespace testsupport;

namespace {

constexpr double PassSeconds = 100;  // 200 lines: enough for the NOAA channel pictures

struct TFormatCase {
  const char* name;
  int rate;          // Hz, of the file
  int bits;          // wave files written by the synthesizer
  bool isFloat;
  int channels;
  int sndfileFormat;  // 0: the synthesizer's wave file; else written through libsndfile
};

synth::Recording Pass(const TFormatCase& k) {
  synth::Options options;
  options.Seconds = PassSeconds;
  options.Impair.SnrDb = 30;
  options.Seed = 5;
  options.HeaderRate = k.rate;
  options.Channels = k.sndfileFormat ? 1 : k.channels;
  options.Bits = k.sndfileFormat ? 16 : k.bits;
  options.FloatSamples = !k.sndfileFormat && k.isFloat;
  return synth::Synthesize(options);
}

struct TDecoded {
  bool produced = false;
  bool channels = false;  // NOAA channel pictures
  synth::SceneFit fit;
  std::vector<std::string> lines;
};

TDecoded Decode(const TFormatCase& k, const std::filesystem::path& folder) {
  const synth::Recording rec = Pass(k);
  const std::string extension = k.sndfileFormat == 0 ? ".wav"
                                : (k.sndfileFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? ".flac"
                                : (k.sndfileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? ".opus"
                                                                                          : ".ogg";
  const auto file = folder / (std::string(k.name) + extension);
  if (k.sndfileFormat)
    WriteSoundFile(file, rec.Samples, k.rate, k.channels, k.sndfileFormat);
  else
    synth::WriteWave(file, rec);
  TControllerFixture f;
  auto& c = *f.controller;
  EditRunOptions(c, [&](TRunOptions& o) { o.CropNoise = false; });
  // One detector for every form: the automatic choice would follow each
  // form's coding noise, and the scene comparison takes no detector delay.
  EditRunOptions(c, [&](TRunOptions& o) { o.DetectorBandwidth = dbNarrow; });
  TDecoded decoded;
  decoded.produced = c.OpenSource(file.string());
  decoded.lines = f.frontEnd.statistics;
  decoded.channels = !c.Pictures().ChannelA.Empty() && !c.Pictures().ChannelB.Empty();
  if (decoded.produced) decoded.fit = MainPictureFit(c, rec.Truth, k.rate);
  return decoded;
}

}  // namespace

// Every form decodes to a main picture (with its NOAA channel pictures) that
// matches the scene as closely as the 11025 Hz 16-bit original does. The
// correlation is that of the finished main picture (equalised, sharpened,
// gamma), 0.842 for the original at 30 dB SNR; the converted wave files came
// within 0.003 of it (8000 Hz the lowest), FLAC within 0.002, Vorbis 0.001
// above it and Opus, the lossiest coding, 0.0032 below: hence the tolerance
// of 0.005.
TEST(RecordingFormats, EveryFormatMatchesTheSceneAsTheOriginalDoes) {
  TempDir folder;
  const TFormatCase original{"original", 11025, 16, false, 1, 0};
  const TDecoded reference = Decode(original, folder.path());
  ASSERT_TRUE(reference.produced);
  ASSERT_TRUE(reference.channels);
  EXPECT_GT(reference.fit.Correlation, 0.8);

  const std::vector<TFormatCase> cases = {
      {"wav-8000", 8000, 16, false, 1, 0},
      {"wav-20800", 20800, 16, false, 1, 0},
      {"wav-22050", 22050, 16, false, 1, 0},
      {"wav-44100", 44100, 16, false, 1, 0},
      {"wav-48000", 48000, 16, false, 1, 0},
      {"wav-96000", 96000, 16, false, 1, 0},
      {"8-bit", 11025, 8, false, 1, 0},
      {"24-bit", 11025, 24, false, 1, 0},
      {"float", 11025, 32, true, 1, 0},
      {"stereo-48k", 48000, 16, false, 2, 0},
      {"flac-48k", 48000, 16, false, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"vorbis-48k", 48000, 16, false, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"opus-48k", 48000, 16, false, 2, SF_FORMAT_OGG | SF_FORMAT_OPUS},
  };
  for (const TFormatCase& k : cases) {
    const TDecoded decoded = Decode(k, folder.path());
    ASSERT_TRUE(decoded.produced) << k.name;
    EXPECT_TRUE(decoded.channels) << k.name;
    EXPECT_GT(decoded.fit.Correlation, reference.fit.Correlation - 0.005) << k.name;
    // What was converted is said; the 8-bit file at 11025 Hz is read as it is.
    const bool converted = std::any_of(decoded.lines.begin(), decoded.lines.end(), [](const auto& l) {
      return l.rfind("Converted ", 0) == 0;
    });
    EXPECT_EQ(converted, k.bits != 8) << k.name;
  }
}

// Files that cannot be read: each is refused with a message that names it
// and says why, before anything is analysed; the batch run ends with the
// exit code of an unreadable source and writes nothing.
TEST(RecordingFormats, UnreadableFilesAreRefusedByName) {
  TempDir folder;
  const auto silentOgg = folder / "no-audio.ogg";
  WriteSoundFile(silentOgg, {}, 48000, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  const auto slow = folder / "slow.wav";
  WriteSoundFile(slow, std::vector<int16_t>(4000 * 40, 1000), 4000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const auto empty = folder / "empty.wav";
  std::ofstream{empty};

  struct TCase {
    std::filesystem::path file;
    std::string reason;
  };
  // The reasons are libsndfile's own where it finds the fault. (A cut or
  // damaged file decodes what it holds: see the hostile cases.)
  for (const TCase& k : {TCase{silentOgg, "it holds no audio."},
                         TCase{slow, "its sampling rate of 4000 Hz is outside 8000 .. 192000 Hz."},
                         TCase{empty, "Format not recognised."}}) {
    TControllerFixture f;
    const auto out = f.UseOutputFolder();
    EXPECT_EQ(RunArguments(*f.controller, {k.file.string(), (out / "pass.").string()}),
              ecUnreadableSource)
        << k.file;
    ASSERT_EQ(f.frontEnd.messages.size(), 1u) << k.file;
    const std::string& message = f.frontEnd.messages.front();
    EXPECT_EQ(message.rfind(": " + k.file.string() + " cannot be read as a recording: ", 0), 0u) << message;
    EXPECT_EQ(message.substr(message.size() - k.reason.size()), k.reason) << message;
    EXPECT_TRUE(f.frontEnd.statistics.empty()) << k.file;
    EXPECT_TRUE(FileNamesIn(out).empty()) << k.file;
  }
}

// The real clip an SDR program saved at 48 kHz in stereo (5.65 s, under the
// 30 s a run needs): converted, and decoded in a chain of the wave path's
// stages, every whole line is found on its sync, the last ones too: one row
// per line, each starting a line after the one before.
TEST(RecordingFormats, TheRealStereoClipConvertsAndEveryLineIsOnItsSync) {
  SKIP_WITHOUT_RECORDINGS();
  const auto clip = Recording("noaa15-2025-sdr-48k-stereo-6s.wav");
  const TConvertedRecording converted = ConvertRecording(clip.string(), 11025);
  EXPECT_EQ(converted.From.SampleRate, 48000);
  EXPECT_EQ(converted.From.Channels, 2);
  const size_t frames = converted.Stream->Samples().size();
  EXPECT_NEAR(double(frames), converted.From.Frames * 11025.0 / 48000, 2);

  decodertest::TDecodeChain chain(dpNOAAapt);
  chain.PlayInput(*converted.Stream, clip.string());

  const std::vector<double>& starts = chain.Decoder.RowStarts();
  ASSERT_FALSE(starts.empty());
  // Row starts lie the detector's delay and the sync's place (four words
  // and the two samples that open a row) after their lines' starts.
  const double lineStart = starts.front() - chain.Detector.Taps() / 2 - 4 * 11025.0 / 4160 - 2;
  const int wholeLines = int((double(frames) - lineStart) / 5513.5);
  EXPECT_EQ(wholeLines, 11);
  // Every whole line gave a row; the picture keeps an even count of them.
  EXPECT_EQ(chain.Decoder.Tracker().RowsEmitted(), wholeLines);
  EXPECT_EQ(int(starts.size()), wholeLines - wholeLines % 2);
  // The clip's own lines run 5512 to 5515 samples (its recorder's clock).
  for (size_t i = 1; i < starts.size(); ++i)
    EXPECT_NEAR(starts[i] - starts[i - 1], 5513.5, 2.0) << "row " << i;
}
