// The command line through the controller: the open forms, batch runs that
// save and report by their exit code, option letters that govern one run
// only, and the failures that leave the exit code at 1.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <fstream>

#include "ControllerFixture.h"
#include "decoder/SignalVideoDecode.h"

namespace {

using testsupport::FileNamesIn;
using testsupport::FindLine;
using testsupport::MeteorRecording;
using testsupport::NoaaRecording;
using testsupport::NoiseRecording;
using testsupport::SharedRecording;
using testsupport::Synthesized;
using testsupport::TControllerFixture;

const std::string KeyPath = "\\Software\\Quillmoor\\Orbitview";

TEST(BatchMode, SavesEveryResultUnderTheOutputNameAndExitsZero) {
  struct TCase {
    std::filesystem::path source;
    std::vector<std::string> files;
  };
  const std::vector<TCase> cases = {
      {NoaaRecording(), {"out-a.jpg", "out-b.jpg", "out-c.jpg", "out.jpg"}},
      {MeteorRecording(), {"out.jpg"}},
  };
  for (const auto& k : cases) {
    TControllerFixture f;
    auto& c = *f.controller;
    const auto out = f.UseOutputFolder();
    EXPECT_EQ(RunArguments(c, {k.source.string(), (out / "out.").string()}), 0) << k.source;
    EXPECT_EQ(FileNamesIn(out), k.files) << k.source;
    EXPECT_TRUE(c.BatchMode());
    EXPECT_FALSE(c.UnsavedResults());  // closing does not ask
    EXPECT_TRUE(f.frontEnd.questions.empty());
    EXPECT_EQ(f.frontEnd.calls.back(), "Title Orbitview - Quillmoor's weather satellite decoder");
  }
}

TEST(BatchMode, OpenFormsDecodeWithTheDirectionAndSaveNothing) {
  struct TCase {
    std::vector<std::string> extra;
    bool northbound;
  };
  // The source alone keeps the direction the program starts with, South.
  const std::vector<TCase> cases = {{{}, false}, {{"n"}, true}, {{"N"}, true}, {{"s"}, false}};
  for (const auto& k : cases) {
    TControllerFixture f;
    auto& c = *f.controller;
    const auto in = f.dir / "in";
    std::filesystem::create_directory(in);
    const auto source = in / "pass.wav";
    std::filesystem::copy_file(NoaaRecording(), source);
    std::vector<std::string> args{source.string()};
    args.insert(args.end(), k.extra.begin(), k.extra.end());
    const std::string what = args.size() > 1 ? args[1] : "source alone";

    EXPECT_EQ(RunArguments(c, args), 0) << what;
    EXPECT_EQ(c.Options().Northbound, k.northbound) << what;
    EXPECT_EQ(c.Source().FileName, source.string()) << what;
    EXPECT_FALSE(c.BatchMode()) << what;
    EXPECT_TRUE(c.UnsavedResults()) << what;  // the window offers to save them
    EXPECT_EQ(FileNamesIn(in), std::vector<std::string>{"pass.wav"}) << what;
  }
}

TEST(BatchMode, OptionLettersGovernTheRunButNeverReachTheSettings) {
  TControllerFixture f;
  f.controller.reset();  // it would write its own values back over these
  // Stored choices that the batch defaults override for the run.
  for (const char* name : {"InputFilter", "TapeInput", "LargeImage"})
    f.store.WriteInteger(KeyPath, name, 1);
  for (const char* name : {"NoaaJpegOutput", "CropNoise"}) f.store.WriteInteger(KeyPath, name, 0);
  // The specified detector, whose taps show the input filter (47 with it).
  f.store.WriteInteger(KeyPath, "DetectorBandwidth", dbNarrow);
  f.store.WriteInteger(KeyPath, "NoaaColourMapIndex", 1);
  f.Restart();
  auto& c = *f.controller;
  const auto out = f.UseOutputFolder();

  // A recorder that really sampled at 11030 Hz.
  const auto fast = SharedRecording("noaa.11030.wav", [] {
    synth::Options options;
    options.TrueRate = 11030;
    options.Sensor = synth::SensorModel::Noaa15;
    return synth::Synthesize(options);
  });
  EXPECT_EQ(RunArguments(c, {fast.string(), (out / "out.png").string(), "k", "f11030", "g2.2",
                              "c2", "mnoaa15"}),
            0);
  EXPECT_EQ(c.DecodeRun().Decoder().RXSampleRate(), 11030);
  EXPECT_EQ(c.Options().Gamma, 2.2f);
  EXPECT_EQ(c.Options().Sharpen, shSharpenMore);
  EXPECT_EQ(c.DecodeRun().Decoder().GetSensorModel(), smNOAA15);
  EXPECT_EQ(c.Source().Caption, "noaa - NOAA 15 - Quillmoor's weather satellite decoder");
  EXPECT_TRUE(f.frontEnd.questions.empty());
  // Batch defaults: no input filter, no tape input, 2080-word lines, channel
  // pictures as JPEG, the first colour map.
  EXPECT_EQ(c.DecodeRun().Source().DataSink(), &c.DecodeRun().AmDemod());
  EXPECT_EQ(c.DecodeRun().AmDemod().FilterTaps(), 21);
  EXPECT_EQ(c.Pictures().Main.Width(), 2080);
  EXPECT_EQ(c.CurrentColourMapIndex(), 0);
  EXPECT_EQ(FileNamesIn(out),
            (std::vector<std::string>{"out-a.jpg", "out-b.jpg", "out-c.jpg", "out.png"}));

  // At the next start every setting has its stored value.
  f.Restart();
  const auto& s = f.controller->Settings();
  EXPECT_EQ(s.SampleRate.Value(), 11025);
  EXPECT_EQ(s.GammaCorrect.Value(), 1);
  EXPECT_EQ(s.Sharpen.Value(), 1);
  EXPECT_EQ(s.SatelliteModel.Value(), 2);
  EXPECT_TRUE(s.InputFilter.Value());
  EXPECT_TRUE(s.TapeInput.Value());
  EXPECT_TRUE(s.LargeImage.Value());
  EXPECT_FALSE(s.NoaaJpegOutput.Value());
  EXPECT_FALSE(s.CropNoise.Value());
  EXPECT_TRUE(s.EqualiseHistogram.Value());
  EXPECT_EQ(s.NoaaColourMapIndex.Value(), 1);
  EXPECT_EQ(f.controller->DecodeRun().Decoder().RXSampleRate(), 11025);
  EXPECT_EQ(f.controller->Options().Sharpen, shSharpen);
}

TEST(BatchMode, SecondColourMapForTheRunOnly) {
  TControllerFixture f;
  const auto out = f.UseOutputFolder();
  ASSERT_EQ(f.controller->ColourMaps().size(), 2u);
  EXPECT_EQ(RunArguments(*f.controller, 
                {NoaaRecording().string(), (out / "out.").string(), "2HLS", "2b"}),
            0);
  EXPECT_EQ(f.controller->CurrentColourMapIndex(), 1);
  EXPECT_EQ(FileNamesIn(out),
            (std::vector<std::string>{"out-a.bmp", "out-b.bmp", "out-c.bmp", "out.jpg"}));
  f.Restart();
  EXPECT_EQ(f.controller->Settings().NoaaColourMapIndex.Value(), 0);
  EXPECT_EQ(f.controller->CurrentColourMapIndex(), 0);
}

TEST(BatchMode, SourcesThatGiveNoPictureOrCannotBeSavedSayWhy) {
  struct TCase {
    const char* what;
    std::string source;
    std::string output;  // relative to the output folder
    size_t messages;
    bool replayed;  // the recording went through the decoding chain
    int exitCode;
    TRunOutcome outcome;
    std::string reason;  // a part of the report's reason
  };
  const std::vector<TCase> cases = {
      // Any name is tried as a recording: a missing one is missing.
      {"unknown extension", "notes.txt", "out.", 1, false, 3, roUnreadableSource,
       "notes.txt does not exist."},
      {"29.9 s", testsupport::ShortRecording().string(), "out.", 1, false, 1, roNotAccepted,
       "This one is sampled at 11025 Hz and lasts 29.9 s."},
      {"undetermined type", NoiseRecording().string(), "out.", 0, false, 1, roNotRecognised,
       "could not be determined"},
      // No modulation, so no satellite: not decoded as a guess either.
      {"steady carrier", testsupport::CarrierRecording("carrier.wav", 32000, 0).string(), "out.", 0,
       false, 1, roNotRecognised, "could not be determined"},
      {"carrier in noise", testsupport::CarrierRecording("carrier-noise.wav", 16000, 1500).string(),
       "out.", 0, false, 1, roNotRecognised, "could not be determined"},
      {"silence", testsupport::CarrierRecording("silence.wav", 0, 0).string(), "out.", 0, false, 1,
       roNotRecognised, "could not be determined"},
      {"missing source", "absent.wav", "out.", 1, false, 3, roUnreadableSource,
       "absent.wav does not exist."},
      {"missing output folder", NoaaRecording().string(), "missing/out.", 1, true, 4, roNotWritten,
       "/missing does not exist."},
  };
  for (const auto& k : cases) {
    TControllerFixture f;
    const auto out = f.UseOutputFolder();
    EXPECT_EQ(RunArguments(*f.controller, {k.source, (out / k.output).string()}), k.exitCode)
        << k.what;
    EXPECT_TRUE(f.frontEnd.questions.empty()) << k.what;  // never asked in batch mode
    EXPECT_EQ(f.frontEnd.messages.size(), k.messages) << k.what;
    EXPECT_TRUE(FileNamesIn(out).empty()) << k.what;
    EXPECT_FALSE(f.controller->UnsavedResults()) << k.what;
    const auto& lines = f.frontEnd.statistics;
    EXPECT_EQ(FindLine(lines, "Wave file processing time: ") < lines.size(), k.replayed) << k.what;
    const TRunReport& report = f.controller->Report();
    EXPECT_EQ(report.Outcome, k.outcome) << k.what;
    EXPECT_NE(report.Reason.find(k.reason), std::string::npos) << k.what << ": " << report.Reason;
    EXPECT_TRUE(report.Files.empty()) << k.what;
  }
}

TEST(BatchMode, ExistingMainFileIsAskedAboutAndKeptByDefault) {
  TControllerFixture f;
  const auto out = f.UseOutputFolder();
  { std::ofstream(out / "out.jpg") << "earlier"; }
  // Declining to overwrite is the user's choice, not a failure.
  EXPECT_EQ(RunArguments(*f.controller, {MeteorRecording().string(), (out / "out.").string()}), 0);
  EXPECT_EQ(f.frontEnd.questions, std::vector<std::string>{"Overwrite existing file?"});
  std::string kept;
  std::getline(std::ifstream(out / "out.jpg"), kept);
  EXPECT_EQ(kept, "earlier");
  // A run that wrote no file says so: kept, not written.
  EXPECT_EQ(f.controller->Report().Outcome, roKept);
  EXPECT_TRUE(f.controller->Report().Files.empty());
}

// A re-run of a NOAA pass keeps every picture of the earlier run, not the
// main one alone; a name of no picture format writes nothing and fails.
TEST(BatchMode, ARerunKeepsEveryPictureAndANameOfNoFormatFails) {
  TControllerFixture f;
  const auto out = f.UseOutputFolder();
  const std::vector<std::string> args = {NoaaRecording().string(), (out / "out.").string()};
  ASSERT_EQ(RunArguments(*f.controller, args), 0);
  const std::vector<std::string> first = FileNamesIn(out);
  ASSERT_EQ(first.size(), 4u);
  for (const std::string& name : first) WriteText(out / name, "earlier");

  TControllerFixture again;
  again.controller->SetProgramRun(ParseCommandLine(args));
  EXPECT_EQ(again.controller->RunCommandLine(), 0);
  EXPECT_EQ(again.controller->Report().Outcome, roKept);
  for (const std::string& name : first) EXPECT_EQ(Text(out / name), "earlier") << name;

  TControllerFixture other;
  const auto folder = other.UseOutputFolder();
  EXPECT_EQ(RunArguments(*other.controller, {MeteorRecording().string(), (folder / "m.tif").string()}),
            ecNotWritten);
  EXPECT_EQ(other.controller->Report().Outcome, roNotWritten);
  EXPECT_NE(other.controller->Report().Reason.find("No picture file was written"), std::string::npos);
  EXPECT_TRUE(FileNamesIn(folder).empty());
}

TEST(BatchMode, AnOutputNameThatIsNoRegularFileFailsTheRunBeforeAnythingIsWritten) {
  // A folder where the main picture, or channel A's, would go: no picture to
  // keep or to replace. Nothing of the run is written, and it fails.
  for (const char* blocked : {"out.jpg", "out-a.jpg"}) {
    SCOPED_TRACE(blocked);
    TControllerFixture f;
    const auto out = f.UseOutputFolder();
    std::filesystem::create_directory(out / blocked);
    EXPECT_EQ(RunArguments(*f.controller, {NoaaRecording().string(), (out / "out.").string()}),
              ecNotWritten);
    EXPECT_TRUE(FileNamesIn(out).empty());
    const std::string reason = "Cannot save the result pictures: " + (out / blocked).string() +
                               " cannot be written, it is a folder.";
    EXPECT_EQ(f.frontEnd.messages, std::vector<std::string>{": " + reason});
    EXPECT_TRUE(f.frontEnd.questions.empty());
    const TRunReport& report = f.controller->Report();
    EXPECT_TRUE(report.Files.empty());
    EXPECT_EQ(report.Outcome, roNotWritten);
    EXPECT_EQ(report.Reason, reason);
  }
}

TEST(BatchMode, AChannelPictureThatFailsWhileWrittenFailsTheRun) {
  TControllerFixture f;
  const auto out = f.UseOutputFolder();
  // A file size limit, as a full disk, makes every picture fail while it is
  // written (root is not spared, as it is in a read-only folder).
  const std::string recording = NoaaRecording().string();
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{1000, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int code = RunArguments(*f.controller, {recording, (out / "out.").string()});
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(code, ecNotWritten);
  // The user is told about every file, with the system's reason.
  const std::string why = " (File too large)";
  EXPECT_EQ(f.frontEnd.messages,
            (std::vector<std::string>{": Error saving to file: " + (out / "out.jpg").string() + why,
                                      ": Error saving to file: " + (out / "out-a.jpg").string() + why,
                                      ": Error saving to file: " + (out / "out-b.jpg").string() + why,
                                      ": Error saving to file: " + (out / "out-c.jpg").string() + why}));
  const TRunReport& report = f.controller->Report();
  EXPECT_TRUE(report.Files.empty());
  EXPECT_EQ(report.Outcome, roNotWritten);
  EXPECT_EQ(report.Reason, "The picture file " + (out / "out.jpg").string() + " could not be written.");
}

TEST(BatchMode, AnOpenFormWithoutAPictureExitsWithItsReason) {
  const struct {
    const char* what;
    std::string source;
    int exitCode;
  } cases[] = {{"missing source", "absent.wav", ecUnreadableSource},
               {"undetermined type", NoiseRecording().string(), ecNoPicture}};
  for (const auto& k : cases) {
    TControllerFixture f;
    EXPECT_EQ(RunArguments(*f.controller, {k.source, "s"}), k.exitCode) << k.what;
    EXPECT_FALSE(f.controller->BatchMode()) << k.what;
  }
}

}  // namespace
