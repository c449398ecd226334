// The controller's skeleton: dispatch by extension, stopping a replay,
// stage timing lines, core message boxes routed to the front end.

#include <gtest/gtest.h>

#include <algorithm>

#include "controller/ProcessingController.h"
#include "controller/SourceNames.h"
#include "picture/BMPExtImage.h"
#include "support/TestPaths.h"
#include "support/WaveFileBuilder.h"
#include "ControllerFixture.h"

namespace {

using testsupport::TControllerFixture;
using testsupport::TWaveFileBuilder;

TEST(ProcessingController, OpenSourceDispatchesByTheLowerCasedExtension) {
  struct TCase {
    const char* fileName;
    const char* firstCall;  // empty: ignored without any notification
  };
  const char* const missing = "ShowMessage";  // the picture path names a missing file, runs nothing
  const std::vector<TCase> cases = {
      {"x.WAV", "RunStarted(wave)"},
      {"D:\\in\\pass.15.wav", "RunStarted(wave)"},
      {"/data/pass.Wav", "RunStarted(wave)"},
      {"a.bmp", missing},
      {"a.JPG", missing},
      {"a.png", missing},
      {"x.jpeg", ""},
      {"x.wav.txt", ""},
      {"recording", ""},
      {"folder.wav/recording", ""},
      {"folder.wav\\recording", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    TControllerFixture f;
    auto& controller = *f.controller;
    auto& frontEnd = f.frontEnd;
    // The specified dispatch: by the extension alone.
    EditRunOptions(controller, [](TRunOptions& o) { o.ConvertOtherFormats = false; });
    EXPECT_FALSE(controller.OpenSource(c.fileName)) << c.fileName;
    if (*c.firstCall == 0) {
      EXPECT_TRUE(frontEnd.calls.empty()) << c.fileName;
    } else if (c.firstCall == missing) {
      EXPECT_EQ(frontEnd.calls, std::vector<std::string>{missing}) << c.fileName;
    } else {
      ASSERT_FALSE(frontEnd.calls.empty()) << c.fileName;
      EXPECT_EQ(frontEnd.calls.front(), c.firstCall) << c.fileName;
      EXPECT_EQ(frontEnd.calls.back(), "RunEnded") << c.fileName;  // every run ends
    }
  }
}

// While other formats are converted, a recording is known by its contents:
// every name but a picture's goes to the wave path, which says what it is.
TEST(ProcessingController, ConvertedSourcesAreRecordingsWhateverTheirName) {
  for (const char* name : {"x.jpeg", "x.wav.txt", "recording", "folder.wav/recording"}) {
    TControllerFixture f;
    EXPECT_FALSE(f.controller->OpenSource(name)) << name;
    ASSERT_FALSE(f.frontEnd.calls.empty()) << name;
    EXPECT_EQ(f.frontEnd.calls.front(), "RunStarted(wave)") << name;
    EXPECT_EQ(f.controller->Report().Outcome, roUnreadableSource) << name;
    EXPECT_EQ(f.controller->Report().Reason, std::string(name) + " does not exist.") << name;
  }
}

// Only a dot after the last separator counts, whether slash or backslash: the dot in "a.b/c"
// belongs to the folder, so the result is empty. With several dots the last one wins, and a
// trailing dot is itself returned.
TEST(ProcessingController, LowerCaseExtension) {
  EXPECT_EQ(LowerCaseExtension("C:\\A.B\\File.PnG"), ".png");
  EXPECT_EQ(LowerCaseExtension("pass.15.WAV"), ".wav");
  EXPECT_EQ(LowerCaseExtension("a.b/c"), "");
  EXPECT_EQ(LowerCaseExtension("name."), ".");
}

// Asks the controller to stop when its second block arrives.
class TStoppingStage : public TSignalProcessor {
public:
  TStoppingStage(TProcessingController& controller)
      : TSignalProcessor("Video_decoder"), FController(controller) {}
  // Keeps counting after the stop request, so a replay that carried on would show up as more than
  // two.
  int blocks = 0;
  void ProcessBlock(SCplx*, int32_t) override {
    if (++blocks == 2) FController.RequestStop();
  }

private:
  TProcessingController& FController;
};

TEST(ProcessingController, RequestStopEndsTheReplayAfterTheCurrentBlock) {
  testsupport::TempDir dir;
  std::vector<int16_t> samples(8192 * 5, 100);
  const auto path = TWaveFileBuilder().Samples16(samples).WriteTo(dir / "x.wav");
  TControllerFixture f;
  auto& controller = *f.controller;
  TStoppingStage decoder(controller);
  controller.DecodeRun().Source().SetDataSink(&decoder);
  controller.DecodeRun().Source().PlayFile(path.string());
  EXPECT_EQ(decoder.blocks, 2);
}

TEST(ProcessingController, StageTimesAreReportedAndResetAlongTheChain) {
  TControllerFixture f;
  auto& controller = *f.controller;
  auto& frontEnd = f.frontEnd;
  TSignalProcessor demod("AM_demod2"), decoder("Video_decoder");
  controller.DecodeRun().Source().SetDataSink(&demod);
  demod.SetDataSink(&decoder);
  decoder.SetDataSink(&demod);  // a loop back must not repeat the lines forever
  controller.DecodeRun().Source().SetProcessingTicks(400'000);  // 0.4 ms
  demod.SetProcessingTicks(2'600'000);
  decoder.SetProcessingTicks(1'234'600'000);

  controller.DecodeRun().ReportStageTimes();
  EXPECT_EQ(frontEnd.statistics, (std::vector<std::string>{"  Signal_source    0 ms",
                                                           "  AM_demod2    3 ms",
                                                           "  Video_decoder    1235 ms"}));
  controller.DecodeRun().ResetStageTimes();
  for (const TSignalProcessor* stage :
       {static_cast<TSignalProcessor*>(&controller.DecodeRun().Source()), &demod, &decoder})
    EXPECT_EQ(stage->ProcessingTicks(), 0) << stage->Name();
}

TEST(ProcessingController, CoreMessageBoxesGoToTheFrontEnd) {
  testsupport::TempDir dir;
  const auto path = TWaveFileBuilder().FormatTag(3).BitsPerSample(32).DataBytes(std::vector<uint8_t>(64)).WriteTo(dir / "float.wav");
  TControllerFixture f;
  auto& frontEnd = f.frontEnd;
  f.controller->DecodeRun().Source().PlayFile(path.string());
  f.controller.reset();
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0], path.string() + ": File is not a PCM file");

  // Once the controller is gone, the front end hears nothing more.
  ShowMessageBox("after", "test");
  EXPECT_EQ(frontEnd.messages.size(), 1u);
}

TEST(ProcessingController, ARunNoteHeadsTheStatisticsOfEveryRunAndWarnsOnce) {
  testsupport::TempDir dir;
  // A grey picture too small for the decoder: each opening is a short run
  // that clears the statistics.
  TExtBitmap small;
  small.SetSize(40, 20);
  const std::string picture = (dir / "small.bmp").string();
  small.SaveToFile(picture);
  TControllerFixture f;
  f.controller->AddRunNote("a note of this program run");
  for (int run = 0; run < 2; ++run) {
    f.controller->OpenSource(picture);
    ASSERT_FALSE(f.frontEnd.statistics.empty()) << run;
    EXPECT_EQ(f.frontEnd.statistics.front(), "a note of this program run") << run;
    EXPECT_EQ(std::count(f.frontEnd.statistics.begin(), f.frontEnd.statistics.end(),
                         "a note of this program run"),
              1)
        << run;
    EXPECT_EQ(f.controller->Statistics(), f.frontEnd.statistics) << run;
    // A start-up warning of the report: it belongs to the first run only.
    const std::vector<std::string>& warnings = f.controller->Report().Warnings;
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "a note of this program run"),
              run == 0 ? 1 : 0)
        << run;
  }
}

}  // namespace
