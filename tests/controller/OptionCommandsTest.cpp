// The window's commands on the controller, without a window: what each
// option command stores and what follows it (a re-run, the reload question,
// nothing), and that nothing starts a nested run from the event handling of
// a run in progress.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "ControllerFixture.h"
#include "decoder/SignalVideoDecode.h"

namespace {

using testsupport::MeteorRecording;
using testsupport::NoaaRecording;
using testsupport::TControllerFixture;

// Drives the controller's option, saving and opening commands with a front end that logs calls,
// questions and messages. A test sets answerOverride for the reply to questions, issues a command,
// then compares the returned TOptionEffect with those logs. TDecoded starts a test with results in
// place and the main logs emptied, so counts refer to what the test itself does. The CommandCases
// table is replayed under several conditions: reload declined or cancelled, Auto update off, no
// file open, and from inside a running decode. The logs accumulate, so loops clear what they read
// before each command.
int Count(const std::vector<std::string>& calls, const std::string& call) {
  return int(std::count(calls.begin(), calls.end(), call));
}

// A controller that has decoded the shared Meteor recording (the quickest
// decode with a picture), with the notifications of the decode forgotten.
struct TDecoded : TControllerFixture {
  // The open is checked with EXPECT because GoogleTest's ASSERT macros return from the enclosing
  // function and cannot be used in a constructor. A failed decode is therefore reported, but the
  // test body still runs.
  explicit TDecoded(const std::filesystem::path& source = MeteorRecording()) {
    // Comes before the open: the tests on saving expect the opened source's output base name to
    // start with the fixture's "out" folder.
    UseOutputFolder();
    EXPECT_TRUE(controller->OpenChosenFile(source.string()));
    // Left in place, the opening decode's own RunStarted and ResultsChanged would be counted by
    // Decodes and Reruns. Messages, question buttons and question defaults are not cleared here;
    // the tests that read those clear them first.
    frontEnd.calls.clear();
    frontEnd.questions.clear();
    frontEnd.questionTexts.clear();
  }
  // Post-processing runs announce themselves once each.
  int Reruns() const { return Count(frontEnd.calls, "ResultsChanged"); }
  // A full decode also ends in one ResultsChanged, so Reruns alone cannot tell a post-processing
  // run from a reload. Tests that expect only a re-run check that this stays 0 as well.
  int Decodes() const { return Count(frontEnd.calls, "RunStarted(wave)"); }
};

using TCommand = std::function<TOptionEffect(TProcessingController&)>;

struct TCommandCase {
  const char* name;
  // Takes the controller as an argument instead of capturing one, so the same row can be replayed
  // on any fixture.
  TCommand command;
  TOptionEffect effect;     // with a file decoded, Auto update on, the reload declined
  // Must not be null: the tests dereference it and take a leading zero character to mean that no
  // question is expected.
  const char* reloadWords;  // the reload question's words, or empty
};

// Every command chooses a value other than the first start's.
const std::vector<TCommandCase>& CommandCases() {
  // Built once and shared by reference for the life of the program. Choosing the value already in
  // force can weaken the effect: SetSharpen(1) after a first start returns Stored, so the row uses
  // 2 to get its Rerun. A new row is picked up by every test that loops over the table, including
  // the one that expects Refused during a run.
  static const std::vector<TCommandCase> cases = {
      {"input filter", [](auto& c) { return c.Commands().SetInputFilter(true); },
       TOptionEffect::ReloadDeclined, "input filter"},
      {"sampling rate", [](auto& c) { return c.Commands().SetSampleRate(11030); },
       TOptionEffect::ReloadDeclined, "sampling rate"},
      {"tape input", [](auto& c) { return c.Commands().SetTapeInput(true); }, TOptionEffect::ReloadDeclined,
       "tape source"},
      {"sensor model", [](auto& c) { return c.Commands().SetSensorModel(3, false); }, TOptionEffect::Rerun,
       ""},
      {"geostationary", [](auto& c) { return c.Commands().SetGeostationary(true); }, TOptionEffect::Stored,
       ""},
      {"auto black", [](auto& c) { return c.Commands().SetAutoBlack(false); }, TOptionEffect::Rerun, ""},
      {"sharpen", [](auto& c) { return c.Commands().SetSharpen(2); }, TOptionEffect::Rerun, ""},
      {"equalise", [](auto& c) { return c.Commands().SetEqualiseHistogram(false); }, TOptionEffect::Rerun,
       ""},
      {"gamma", [](auto& c) { return c.Commands().SetGammaCorrect(3); }, TOptionEffect::Rerun, ""},
      {"crop noise", [](auto& c) { return c.Commands().SetCropNoise(false); }, TOptionEffect::Rerun, ""},
      {"output format", [](auto& c) { return c.Commands().SetOutputFormat(ofPNG); }, TOptionEffect::Stored,
       ""},
      {"large image", [](auto& c) { return c.Commands().SetLargeImage(true); }, TOptionEffect::Rerun, ""},
      {"channel jpeg", [](auto& c) { return c.Commands().SetNoaaJpegOutput(false); }, TOptionEffect::Stored,
       ""},
      {"noise stats", [](auto& c) { return c.Commands().SetNoaaSaveStats(true); }, TOptionEffect::Stored, ""},
      {"luminance from IR", [](auto& c) { return c.Commands().SetLuminanceFromIR(true); },
       TOptionEffect::Rerun, ""},
      {"colour map", [](auto& c) { return c.Commands().SetColourMap(1); }, TOptionEffect::Rerun, ""},
      {"direction", [](auto& c) { return c.Commands().SetNorthbound(true); }, TOptionEffect::Rerun, ""},
      {"convert formats", [](auto& c) { return c.Commands().SetConvertOtherFormats(false); },
       TOptionEffect::ReloadDeclined, "format conversion"},
      {"normalise", [](auto& c) { return c.Commands().SetNormaliseLevel(false); },
       TOptionEffect::ReloadDeclined, "level normalisation"},
      {"correct rate", [](auto& c) { return c.Commands().SetCorrectSampleRate(false); },
       TOptionEffect::ReloadDeclined, "sampling rate correction"},
      {"layout recognition", [](auto& c) { return c.Commands().SetLayoutRecognition(false); },
       TOptionEffect::ReloadDeclined, "format recognition"},
      {"satellite format", [](auto& c) { return c.Commands().SetSatelliteFormat(8); },
       TOptionEffect::ReloadDeclined, "satellite format"},
      // Last: the commands before it re-run.
      {"auto update", [](auto& c) { return c.Commands().SetAutoUpdate(false); }, TOptionEffect::Stored, ""},
  };
  return cases;
}

TEST(OptionCommands, EachCommandReRunsOffersTheReloadOrWaits) {
  TDecoded f;
  // No declines the decode but keeps the changed value, so all rows run on one controller and
  // their changes add up. For "sampling rate" this gives one question and no run; for "sharpen"
  // one ResultsChanged and no question.
  f.frontEnd.answerOverride = aaNo;
  for (const auto& c : CommandCases()) {
    f.frontEnd.calls.clear();
    f.frontEnd.questions.clear();
    f.frontEnd.questionTexts.clear();
    EXPECT_EQ(c.command(*f.controller), c.effect) << c.name;
    EXPECT_EQ(f.Reruns(), c.effect == TOptionEffect::Rerun ? 1 : 0) << c.name;
    EXPECT_EQ(f.Decodes(), 0) << c.name;
    if (*c.reloadWords) {
      // Fatal, because the next lines index element 0, which does not exist if nothing was asked.
      ASSERT_EQ(f.frontEnd.questions.size(), 1u) << c.name;
      EXPECT_EQ(f.frontEnd.questions[0], "Orbitview - reload required");
      EXPECT_EQ(f.frontEnd.questionTexts[0],
                std::string("Changing the ") + c.reloadWords +
                    " requires you to process the whole source file again.  Would you like "
                    "reload the present wave file now?");
    } else {
      EXPECT_TRUE(f.frontEnd.questions.empty()) << c.name;
    }
  }
}

// With no file open the commands only store. Settings keep the menu's code, while the run options
// hold what it translates to: gamma code 2 becomes 2.2, sharpen 0 becomes shNone and satellite
// format 6 becomes dpOkeanO.
TEST(OptionCommands, CommandsStoreTheirSettingsAndTheCurrentOptions) {
  TControllerFixture f;
  auto& c = *f.controller;
  auto& s = c.Settings();
  c.Commands().SetInputFilter(true);
  c.Commands().SetTapeInput(true);
  c.Commands().SetGeostationary(true);
  c.Commands().SetAutoBlack(false);
  c.Commands().SetEqualiseHistogram(false);
  c.Commands().SetCropNoise(false);
  c.Commands().SetLargeImage(true);
  c.Commands().SetLuminanceFromIR(true);
  c.Commands().SetNoaaJpegOutput(false);
  c.Commands().SetNoaaSaveStats(true);
  c.Commands().SetOutputFormat(ofBMP);
  c.Commands().SetAutoUpdate(false);
  c.Commands().SetNorthbound(true);
  c.Commands().SetSampleRate(11012);
  c.Commands().SetSharpen(0);
  c.Commands().SetGammaCorrect(2);
  c.Commands().SetSensorModel(2, true);
  c.Commands().SetConvertOtherFormats(false);
  c.Commands().SetNormaliseLevel(false);
  c.Commands().SetCorrectSampleRate(false);
  c.Commands().SetLayoutRecognition(false);
  c.Commands().SetSatelliteFormat(6);

  const auto& o = c.Options();
  // The paired checks cover both places at once: a false "or" needs the setting and the option
  // both off, a true "and" needs both on. A command that updated just one of them fails here.
  EXPECT_FALSE(s.LayoutRecognition.Value() || o.LayoutRecognition);
  EXPECT_EQ(s.SatelliteFormat.Value(), 6);
  EXPECT_EQ(o.SatelliteFormat, dpOkeanO);  // code 6
  EXPECT_FALSE(s.ConvertOtherFormats.Value() || o.ConvertOtherFormats);
  EXPECT_FALSE(s.NormaliseLevel.Value() || o.NormaliseLevel);
  EXPECT_FALSE(s.CorrectSampleRate.Value() || o.CorrectSampleRate);
  EXPECT_TRUE(s.InputFilter.Value() && o.InputFilter);
  EXPECT_TRUE(s.TapeInput.Value() && o.TapeInput);
  EXPECT_TRUE(s.Geostationary.Value() && o.Geostationary);
  EXPECT_FALSE(s.AutoBlack.Value() || o.AutoBlack);
  EXPECT_FALSE(s.EqualiseHistogram.Value() || o.EqualiseHistogram);
  EXPECT_FALSE(s.CropNoise.Value() || o.CropNoise);
  EXPECT_TRUE(s.LargeImage.Value() && o.LargeImage);
  EXPECT_TRUE(s.NoaaLumChanB.Value() && o.LuminanceFromIR);
  EXPECT_FALSE(s.NoaaJpegOutput.Value() || o.ChannelJpeg);
  EXPECT_TRUE(s.NoaaSaveStats.Value());
  EXPECT_EQ(s.OutputFormat.Value(), ofBMP);
  EXPECT_FALSE(s.AutoUpdate.Value());
  EXPECT_TRUE(o.Northbound);
  EXPECT_EQ(s.SampleRate.Value(), 11012);
  EXPECT_EQ(o.SampleRate, 11012);
  EXPECT_EQ(s.Sharpen.Value(), 0);
  EXPECT_EQ(o.Sharpen, shNone);
  EXPECT_EQ(s.GammaCorrect.Value(), 2);
  EXPECT_FLOAT_EQ(o.Gamma, 2.2f);
  EXPECT_EQ(o.OutputFormat, ofBMP);
  EXPECT_EQ(s.SatelliteModel.Value(), 2);
  // The sensor model's second argument is kept apart from the model: code 2 gives smNOAA14 and the
  // flag alone records the variant. Choosing model 1 with false must clear the flag as well as
  // change the model.
  EXPECT_TRUE(c.QuorumVariant());
  EXPECT_EQ(o.SensorModel, smNOAA14);
  c.Commands().SetSensorModel(1, false);
  EXPECT_FALSE(c.QuorumVariant());
  EXPECT_EQ(c.Options().SensorModel, smNOAA12);

  // Stored in the settings store at exit: the next start shows them.
  f.Restart();
  // Read through f.controller again, since c, s and o were bound before the restart.
  EXPECT_EQ(f.controller->Settings().SampleRate.Value(), 11012);
  EXPECT_FALSE(f.controller->Settings().AutoUpdate.Value());
  EXPECT_FALSE(f.controller->Options().Northbound);  // the direction is not persisted
}

TEST(OptionCommands, WithAutoUpdateOffOptionsWaitForProcess) {
  TDecoded f;
  auto& c = *f.controller;
  ASSERT_EQ(c.Commands().SetAutoUpdate(false), TOptionEffect::Stored);
  for (const auto& k : CommandCases()) {
    // Only the rows that would re-run matter here. Skipping the rest also leaves out the reload
    // rows, which would ask their question.
    if (k.effect != TOptionEffect::Rerun) continue;
    EXPECT_EQ(k.command(c), TOptionEffect::Stored) << k.name;
  }
  EXPECT_EQ(f.Reruns(), 0);
  // One Process covers all the changes stored above: ten commands have waited, yet a single
  // ResultsChanged follows, and no new decode.
  EXPECT_EQ(c.Commands().Process(), TOptionEffect::Rerun);
  EXPECT_EQ(f.Reruns(), 1);
  EXPECT_EQ(f.Decodes(), 0);
}

TEST(OptionCommands, TickedItemsChosenAgain) {
  TDecoded f;
  auto& c = *f.controller;
  struct TAgain {
    const char* name;
    TCommand command;
    TOptionEffect effect;
  } again[] = {
      // The rate already ticked asks nothing.
      {"rate", [](auto& k) { return k.Commands().SetSampleRate(11025); }, TOptionEffect::Stored},
      // Gamma re-runs even when unchanged; sharpen and the sensor model do not.
      {"gamma", [](auto& k) { return k.Commands().SetGammaCorrect(1); }, TOptionEffect::Rerun},
      {"sharpen", [](auto& k) { return k.Commands().SetSharpen(1); }, TOptionEffect::Stored},
      {"sensor", [](auto& k) { return k.Commands().SetSensorModel(2, false); }, TOptionEffect::Stored},
      // Between the two NOAA 14 entries nothing else changes.
      {"quorum", [](auto& k) { return k.Commands().SetSensorModel(2, true); }, TOptionEffect::Stored},
  };
  for (const auto& a : again) {
    f.frontEnd.calls.clear();
    EXPECT_EQ(a.command(c), a.effect) << a.name;
    EXPECT_EQ(f.Reruns(), a.effect == TOptionEffect::Rerun ? 1 : 0) << a.name;
    // The questions are not cleared inside this loop, so a question raised by one row also fails
    // the rows after it.
    EXPECT_TRUE(f.frontEnd.questions.empty()) << a.name;
  }
}

// What the reload commands change: their settings and their run options.
auto ReloadState(TProcessingController& c) {
  const TPersistedSettings& s = c.Settings();
  const TRunOptions& o = c.Options();
  // The tuple holds copies of the values, so a state taken earlier does not follow later changes.
  // A new reload command needs both its setting and its run option listed here, or the cancel test
  // cannot notice that they were left changed.
  return std::tuple(s.InputFilter.Value(), s.SampleRate.Value(), s.TapeInput.Value(),
                    s.ConvertOtherFormats.Value(), s.NormaliseLevel.Value(), s.CorrectSampleRate.Value(),
                    s.LayoutRecognition.Value(), s.SatelliteFormat.Value(), s.DetectorBandwidth.Value(),
                    s.SpecifiedDecoding.Value(), o.InputFilter, o.SampleRate, o.TapeInput,
                    o.ConvertOtherFormats, o.NormaliseLevel, o.CorrectSampleRate, o.LayoutRecognition,
                    o.SatelliteFormat, o.DetectorBandwidth, o.SpecifiedDecoding);
}

// The reload question offers Cancel, which takes the change back; the
// default answer (the console's) is still Yes.
TEST(OptionCommands, ReloadCancelledTakesTheChangeBack) {
  TDecoded f;
  auto& c = *f.controller;
  std::vector<TCommandCase> cases;
  for (const auto& k : CommandCases())
    if (*k.reloadWords) cases.push_back(k);
  // These two are missing from the shared table and are added for this test only. Their effect
  // field is not read: the loop expects ReloadCancelled from every row.
  cases.push_back({"detector bandwidth", [](auto& c) { return c.Commands().SetDetectorBandwidth(2); },
                   TOptionEffect::ReloadDeclined, "detector bandwidth"});
  cases.push_back({"line decoding", [](auto& c) { return c.Commands().SetSpecifiedDecoding(true); },
                   TOptionEffect::ReloadDeclined, "line decoding"});
  f.frontEnd.answerOverride = aaCancel;
  // Taken once, not per row: each cancel must lead back to this same state, so a leftover from one
  // command also fails the rows that follow.
  const auto before = ReloadState(c);
  for (const auto& k : cases) {
    f.frontEnd.questions.clear();
    f.frontEnd.questionButtons.clear();
    f.frontEnd.questionDefaults.clear();
    EXPECT_EQ(k.command(c), TOptionEffect::ReloadCancelled) << k.name;
    EXPECT_EQ(f.frontEnd.questions, std::vector<std::string>{"Orbitview - reload required"}) << k.name;
    EXPECT_EQ(f.frontEnd.questionButtons, std::vector<TAskButtons>{abYesNoCancel}) << k.name;
    EXPECT_EQ(f.frontEnd.questionDefaults, std::vector<TAskAnswer>{aaYes}) << k.name;
    EXPECT_TRUE(ReloadState(c) == before) << k.name;
  }
  EXPECT_EQ(f.Decodes(), 0);
  // No keeps the change.
  f.frontEnd.answerOverride = aaNo;
  // This also shows that the cancelled change is really gone. Had 11030 stayed in force, choosing
  // it again would count as the rate already ticked and return Stored without asking.
  EXPECT_EQ(c.Commands().SetSampleRate(11030), TOptionEffect::ReloadDeclined);
  EXPECT_EQ(c.Settings().SampleRate.Value(), 11030);
  EXPECT_EQ(c.Options().SampleRate, 11030);
}

TEST(OptionCommands, ReloadAnsweredYesDecodesAgainWithoutTheUnsavedQuestion) {
  TDecoded f;
  auto& c = *f.controller;
  // Without unsaved results the absence of the save question further down would prove nothing.
  ASSERT_TRUE(c.UnsavedResults());
  f.frontEnd.answerOverride = aaYes;
  EXPECT_EQ(c.Commands().SetSampleRate(11030), TOptionEffect::Reloaded);
  // Compares the whole log, so a second question, such as the one about unsaved data, fails the
  // test.
  EXPECT_EQ(f.frontEnd.questions, std::vector<std::string>{"Orbitview - reload required"});
  EXPECT_EQ(f.Decodes(), 1);
  EXPECT_EQ(c.DecodeRun().Decoder().RXSampleRate(), 11030);
  EXPECT_FALSE(c.Pictures().Main.Empty());
}

TEST(OptionCommands, WithoutAFileNothingIsAskedOrRun) {
  TControllerFixture f;
  auto& c = *f.controller;
  for (const auto& k : CommandCases()) EXPECT_EQ(k.command(c), TOptionEffect::Stored) << k.name;
  EXPECT_TRUE(f.frontEnd.calls.empty());
  // Stored means more than "nothing happened": the value is kept for the next file even though
  // nothing ran.
  EXPECT_TRUE(c.Settings().InputFilter.Value());
}

TEST(OptionCommands, ColourMapOutOfRangeKeepsTheCurrentMap) {
  TControllerFixture f;
  auto& c = *f.controller;
  // Index 1 must exist for the test to mean anything. It also differs from the first start's map,
  // so falling back to the initial map would show.
  ASSERT_GE(c.ColourMaps().size(), 2u);
  c.Commands().SetColourMap(1);
  EXPECT_EQ(c.CurrentColourMapIndex(), 1);
  EXPECT_EQ(c.Settings().NoaaColourMapIndex.Value(), 1);
  // The nearest invalid index on either side: valid ones run from 0 to size - 1.
  for (int index : {-1, int(c.ColourMaps().size())}) {
    c.Commands().SetColourMap(index);
    EXPECT_EQ(c.CurrentColourMapIndex(), 1) << index;
  }
}

// The event handling in the middle of a run is where the window's commands
// arrive; none of them may start a nested run or publish the pictures of a
// run that is still decoding.
TEST(OptionCommands, NothingRunsFromTheEventHandlingOfARun) {
  // Results of an earlier run are there to be rebuilt or saved.
  TDecoded f;
  auto& c = *f.controller;
  int events = 0;
  std::vector<std::string> accepted;
  // With Yes as the answer, a question that did get asked would go on to save or decode, making
  // the slip visible in the checks below.
  f.frontEnd.answerOverride = aaYes;
  f.frontEnd.onPendingEvents = [&] {
    ++events;
    if (c.PostProcess()) accepted.push_back("PostProcess");
    if (c.OpenSource(MeteorRecording().string())) accepted.push_back("OpenSource");
    if (c.OpenChosenFile(MeteorRecording().string())) accepted.push_back("OpenChosenFile");
    if (c.Commands().Process() != TOptionEffect::Refused) accepted.push_back("Process");
    if (c.Saving().SaveResultsAs((f.dir / "x.png").string())) accepted.push_back("SaveResultsAs");
    // The results of these two calls are not looked at. Their effects are checked after the run
    // instead: y.png must not exist and the question log must be empty.
    c.Saving().SaveResults((f.dir / "y.png").string());
    c.Saving().OfferToSaveUnsaved();
    for (const auto& k : CommandCases())
      if (k.command(c) != TOptionEffect::Refused) accepted.push_back(k.name);
  };
  ASSERT_TRUE(c.OpenChosenFile(NoaaRecording().string()));
  // If the handler had never been called, the empty list of accepted commands would pass without
  // testing anything.
  EXPECT_GT(events, 0);
  // The handler tries to open the Meteor recording, so a NOAA source with a false-colour picture
  // shows that the outer run kept its own source.
  EXPECT_TRUE(c.Source().IsNoaa);
  EXPECT_FALSE(c.Pictures().FalseColour.Empty());
  // GoogleTest evaluates the streamed text only on failure, so front() is never reached on an
  // empty vector.
  EXPECT_TRUE(accepted.empty()) << accepted.front();
  // One run, published once, at its end, with every line of the pass.
  EXPECT_EQ(Count(f.frontEnd.calls, "RunStarted(wave)"), 1);
  EXPECT_EQ(Count(f.frontEnd.calls, "ResultsChanged"), 1);
  EXPECT_EQ(f.frontEnd.calls.back(), "RunEnded");
  EXPECT_TRUE(f.frontEnd.questions.empty());
  EXPECT_FALSE(std::filesystem::exists(f.dir / "x.png"));
  EXPECT_FALSE(std::filesystem::exists(f.dir / "y.png"));
  // The refused commands left the settings as they were.
  EXPECT_FALSE(c.Settings().InputFilter.Value());
  EXPECT_EQ(c.Settings().SampleRate.Value(), 11025);
  EXPECT_TRUE(c.Settings().AutoUpdate.Value());
  EXPECT_FALSE(c.Running());

  // Afterwards the same commands work again.
  f.frontEnd.onPendingEvents = nullptr;
  // Needs the handler removed first, or it could issue its whole batch of commands into this run
  // too.
  EXPECT_EQ(c.Commands().SetAutoBlack(false), TOptionEffect::Rerun);
}

TEST(OptionCommands, SaveAsTakesOnlyPictureExtensionsAndMovesTheImageFolder) {
  TDecoded f;
  auto& c = *f.controller;
  // A folder other than the fixture's "out", so that the image folder setting visibly moves while
  // the output base name does not.
  const auto other = f.dir / "other";
  std::filesystem::create_directories(other);
  struct TCase {
    const char* name;
    const char* message;  // empty: accepted
  } cases[] = {
      {"x.tif", "Unfortunately, Orbitview does not know how to save a file with the .TIF "
                "extension."},
      {"x", "Unfortunately, Orbitview does not know how to save a file with the  extension."},
      {"x.Jpg", ""},
      {"x.bmp", ""},
      {"x.png", ""},
  };
  for (const auto& k : cases) {
    f.frontEnd.messages.clear();
    const auto path = (other / k.name).string();
    const bool saved = c.Saving().SaveResultsAs(path);
    if (*k.message) {
      EXPECT_FALSE(saved) << k.name;
      // The message quotes the extension in capitals, so x.tif gives ".TIF"; a name without one
      // leaves two spaces in a row. Case does not matter for acceptance: x.Jpg is saved.
      EXPECT_EQ(f.frontEnd.messages, std::vector<std::string>{std::string(": ") + k.message});
      EXPECT_FALSE(std::filesystem::exists(path)) << k.name;
    } else {
      EXPECT_TRUE(saved) << k.name;
      EXPECT_TRUE(std::filesystem::exists(path)) << k.name;
      // The folder is stored with a trailing slash, which other.string() lacks.
      EXPECT_EQ(c.Settings().ImageFolder.Value(), other.string() + "/");
    }
  }
  // Save As leaves the output base name where the file was opened.
  EXPECT_EQ(c.Source().OutputBaseName.rfind((f.dir / "out").string(), 0), 0u);
}

TEST(OptionCommands, TheClosingQuestion) {
  struct TCase {
    int answer;
    bool closes;
    bool saved;
  } cases[] = {{aaYes, true, true}, {aaNo, true, false}, {aaCancel, false, false}};
  for (const auto& k : cases) {
    // A fresh fixture for each answer, because Yes saves the results and would leave the next
    // answer with nothing to ask about.
    TDecoded f;
    auto& c = *f.controller;
    f.frontEnd.answerOverride = k.answer;
    EXPECT_EQ(c.Saving().QueryClose(), k.closes) << k.answer;
    ASSERT_EQ(f.frontEnd.questions, std::vector<std::string>{"Orbitview - unsaved image data"});
    EXPECT_EQ(f.frontEnd.questionTexts[0],
              "Image data has changed - do you want to save it?\r\r- to save the image data, "
              "press Yes\r- to exit without saving, press No\r- to continue running Orbitview, "
              "press Cancel\r");
    EXPECT_EQ(!testsupport::FileNamesIn(f.dir / "out").empty(), k.saved) << k.answer;
    // Answering No lets the window close but does not mark the results as saved; only Yes clears
    // the flag.
    EXPECT_EQ(c.UnsavedResults(), !k.saved) << k.answer;
    // Once saved, closing asks nothing.
    if (k.saved) {
      // The first question is still in the log and would otherwise be taken for a second one.
      f.frontEnd.questions.clear();
      EXPECT_TRUE(c.Saving().QueryClose());
      EXPECT_TRUE(f.frontEnd.questions.empty());
    }
  }
}

TEST(OptionCommands, OpenChosenFileRemembersTheFileAndItsFolder) {
  TControllerFixture f;
  auto& c = *f.controller;
  const auto source = MeteorRecording();
  ASSERT_TRUE(c.OpenChosenFile(source.string()));
  EXPECT_EQ(c.Source().FileName, source.string());
  EXPECT_EQ(c.Settings().SourceFolder.Value(), source.parent_path().string() + "/");
}

}  // namespace
