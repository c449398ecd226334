#include <gtest/gtest.h>

#include "controller/CommandLine.h"

namespace {

TEST(CommandLine, Forms) {
  EXPECT_EQ(ParseCommandLine({}).Form, TCommandLineForm::None);

  auto open = ParseCommandLine({"pass.wav"});
  EXPECT_EQ(open.Form, TCommandLineForm::Open);
  EXPECT_EQ(open.Source, "pass.wav");
  // Unset is distinct from false: a source alone requests no direction, while "S" below requests
  // southbound.
  EXPECT_FALSE(open.Northbound.has_value());

  auto north = ParseCommandLine({"pass.wav", "n"});
  EXPECT_EQ(north.Form, TCommandLineForm::Open);
  EXPECT_EQ(north.Northbound, true);
  // Comparing the optional with false also fails when it is unset, so this proves the letter was
  // read, in upper case too.
  EXPECT_EQ(ParseCommandLine({"pass.wav", "S"}).Northbound, false);

  auto batch = ParseCommandLine({"pass.wav", "out.png", "k", "f11030"});
  EXPECT_EQ(batch.Form, TCommandLineForm::Batch);
  EXPECT_EQ(batch.Output, "out.png");
  // The option strings come through verbatim and in order; parsing does not interpret them.
  EXPECT_EQ(batch.Options, (std::vector<std::string>{"k", "f11030"}));
  // Two characters are an output name, not a direction.
  EXPECT_EQ(ParseCommandLine({"pass.wav", "ns"}).Form, TCommandLineForm::Batch);
}

// Options as settings unlike every batch default would give them.
TRunOptions UnlikeTheBatchDefaults() {
  TRunOptions o;
  o.Northbound = false;
  o.ChannelJpeg = false;
  o.LargeImage = true;
  o.EqualiseHistogram = true;
  o.CropNoise = false;
  o.LuminanceFromIR = o.Geostationary = o.TapeInput = o.InputFilter = true;
  o.KeepOpen = o.SecondColourMap = true;
  o.AutoBlack = false;
  o.NormaliseLevel = false;
  o.Sharpen = shNone;
  return o;
}

TEST(CommandLine, BatchDefaults) {
  const TRunOptions o = BatchDefaults(UnlikeTheBatchDefaults());
  EXPECT_TRUE(o.Northbound);
  EXPECT_TRUE(o.ChannelJpeg);
  EXPECT_FALSE(o.LargeImage);
  EXPECT_FALSE(o.EqualiseHistogram);
  EXPECT_TRUE(o.CropNoise);
  EXPECT_FALSE(o.LuminanceFromIR || o.Geostationary || o.TapeInput || o.InputFilter);
  EXPECT_FALSE(o.KeepOpen || o.SecondColourMap);
  // What no letter chooses stays as the settings have it.
  EXPECT_FALSE(o.AutoBlack);
  EXPECT_FALSE(o.NormaliseLevel);
  EXPECT_EQ(o.Sharpen, shNone);
}

TEST(CommandLine, ProgramRunOptionsAreTheSettingsThenTheLettersThenTheLongOptions) {
  const TRunOptions settings = UnlikeTheBatchDefaults();
  const TRunOptionsEdits longOptions = {[](TRunOptions& o) { o.SpecifiedDecoding = true; },
                                        [](TRunOptions& o) { o.Sharpen = shSharpen; }};
  const TRunOptions batch =
      ProgramRunOptions(settings, ParseCommandLine({"x.wav", "out.", "c2", "h"}), longOptions);
  EXPECT_TRUE(batch.Northbound);         // the batch default
  EXPECT_TRUE(batch.EqualiseHistogram);  // the letter
  EXPECT_FALSE(batch.AutoBlack);         // the setting
  EXPECT_TRUE(batch.SpecifiedDecoding);  // the long option
  EXPECT_EQ(batch.Sharpen, shSharpen);   // the long option after the letter

  // The open form keeps the settings but for its direction.
  const TRunOptions open = ProgramRunOptions(settings, ParseCommandLine({"x.wav", "n"}), {});
  EXPECT_TRUE(open.Northbound);
  EXPECT_TRUE(open.EqualiseHistogram);
  EXPECT_TRUE(open.KeepOpen);
  EXPECT_FALSE(ProgramRunOptions(settings, ParseCommandLine({"x.wav"}), {}).Northbound);
}

TEST(CommandLine, OptionLetters) {
  auto applied = [](std::initializer_list<const char*> args) {
    TRunOptions o = BatchDefaults({});
    for (const char* a : args) ApplyBatchOption(a, o);
    return o;
  };
  EXPECT_FALSE(applied({"south"}).Northbound);
  // N means North as after a source alone: the last direction given holds.
  EXPECT_TRUE(applied({"s", "n"}).Northbound);
  EXPECT_TRUE(applied({"s", "North"}).Northbound);
  EXPECT_FALSE(applied({"n", "S"}).Northbound);
  EXPECT_TRUE(applied({"i"}).LargeImage);
  EXPECT_TRUE(applied({"K"}).KeepOpen);
  EXPECT_TRUE(applied({"h"}).EqualiseHistogram);
  EXPECT_TRUE(applied({"w"}).Geostationary);
  EXPECT_TRUE(applied({"b"}).InputFilter);
  EXPECT_FALSE(applied({"2b"}).ChannelJpeg);
  EXPECT_FALSE(applied({"2f"}).CropNoise);
  EXPECT_TRUE(applied({"2hls"}).SecondColourMap);

  const auto lb = applied({"2lb"});  // only 2LB applies, not 2B or B
  EXPECT_TRUE(lb.LuminanceFromIR);
  EXPECT_TRUE(lb.ChannelJpeg);
  EXPECT_FALSE(lb.InputFilter);

  EXPECT_EQ(applied({"c2"}).Sharpen, 2);
  EXPECT_EQ(applied({"c1"}).Sharpen, 1);
  EXPECT_EQ(applied({"CX"}).Sharpen, 0);

  EXPECT_EQ(applied({"mnoaa15"}).SensorModel, smNOAA15);
  EXPECT_EQ(applied({"MNOAA14"}).SensorModel, smNOAA14);
  EXPECT_EQ(applied({"m-noaa12"}).SensorModel, smNOAA12);
  EXPECT_EQ(applied({"m"}).SensorModel, smUnknown);
  EXPECT_EQ(applied({}).SensorModel, smNOAA14);  // not given: as it was
}

// Each letter's value as applied, and the note that names a letter which
// does not apply as asked, with what is allowed.
TEST(CommandLine, LimitsAndTheNotesOfOptionsThatDoNotApply) {
  struct Case {
    const char* arg;
    std::optional<int32_t> rate;
    std::optional<float> gamma;
    std::vector<const char*> noteHas;  // empty: the option applies as given, no note
  };
  const Case cases[] = {
      {"f11030", 11030, std::nullopt, {}},
      {"f10925", 10925, std::nullopt, {}},
      {"f11125", 11125, std::nullopt, {}},
      {"f10924", std::nullopt, std::nullopt, {"'f10924' ignored", "10925 .. 11125"}},
      {"f12000", std::nullopt, std::nullopt, {"'f12000' ignored", "10925 .. 11125"}},
      {"f", std::nullopt, std::nullopt, {"'f' ignored", "10925 .. 11125"}},
      {"fx", std::nullopt, std::nullopt, {"'fx' ignored"}},
      {"f110x", std::nullopt, std::nullopt, {"'f110x' ignored"}},
      {"F110.5", std::nullopt, std::nullopt, {"'F110.5' ignored", "whole Hz"}},
      {"g2.2", std::nullopt, 2.2f, {}},
      {"g0.2", std::nullopt, 0.2f, {}},
      {"g5", std::nullopt, 5.0f, {}},
      {"g7", std::nullopt, std::nullopt, {"'g7' ignored", "0.2 to 5.0"}},
      {"g0.1", std::nullopt, std::nullopt, {"'g0.1' ignored", "0.2 to 5.0"}},
      {"g", std::nullopt, std::nullopt, {"'g' ignored", "0.2 to 5.0"}},
      {"gamma", std::nullopt, std::nullopt, {"'gamma' ignored", "0.2 to 5.0"}},
      {"mnoaa15", std::nullopt, std::nullopt, {}},
      {"mnoaa99", std::nullopt, std::nullopt, {"'mnoaa99' names no sensor model", "MNOAA15", "unknown for this run"}},
      {"x", std::nullopt, std::nullopt, {"'x' ignored: not a batch option", "2HLS"}},
      {"2q", std::nullopt, std::nullopt, {"'2q' ignored: not a batch option"}},
      {"", std::nullopt, std::nullopt, {"'' ignored: not a batch option"}},
      {"south", std::nullopt, std::nullopt, {}},
      {"n", std::nullopt, std::nullopt, {}},
      {"2lb", std::nullopt, std::nullopt, {}},
      {"cx", std::nullopt, std::nullopt, {}},  // C without a level is sharpening off, as asked
      // A sign is part of the value, never dropped with the letters.
      {"F-11025", std::nullopt, std::nullopt, {"'F-11025' ignored", "10925 .. 11125"}},
      {"f+11025", 11025, std::nullopt, {}},
      {"G-1", std::nullopt, std::nullopt, {"'G-1' ignored", "0.2 to 5.0"}},
      {"gx-2.2", std::nullopt, std::nullopt, {"'gx-2.2' ignored", "0.2 to 5.0"}},
      {"C9", std::nullopt, std::nullopt, {"'C9' ignored", "C0, C1 or C2"}},
      {"c0", std::nullopt, std::nullopt, {}},
  };
  // Values no letter can give, to see whether one was applied.
  constexpr int32_t unchangedRate = 1;
  constexpr float unchangedGamma = -1.0f;
  for (const auto& c : cases) {
    TRunOptions o;
    o.SampleRate = unchangedRate;
    o.Gamma = unchangedGamma;
    const std::string note = ApplyBatchOption(c.arg, o);
    EXPECT_EQ(o.SampleRate, c.rate.value_or(unchangedRate)) << c.arg;
    EXPECT_EQ(o.Gamma, c.gamma.value_or(unchangedGamma)) << c.arg;
    if (c.noteHas.empty()) {
      EXPECT_EQ(note, "") << c.arg;
    }
    for (const char* part : c.noteHas) EXPECT_NE(note.find(part), std::string::npos) << c.arg << ": " << note;
  }

  // A sharpening level C cannot take leaves the level as it was.
  TRunOptions sharpened;
  sharpened.Sharpen = shSharpen;
  ApplyBatchOption("C9", sharpened);
  EXPECT_EQ(sharpened.Sharpen, shSharpen);

  // Only the batch form has option letters; its notes come in argument order.
  EXPECT_EQ(BatchCommandNotes(ParseCommandLine({"pass.wav", "out.", "k", "f9", "x", "g2"})).size(), 2u);
  EXPECT_NE(BatchCommandNotes(ParseCommandLine({"pass.wav", "out.", "k", "f9", "x"})).front().find("'f9'"),
            std::string::npos);
  EXPECT_TRUE(BatchCommandNotes(ParseCommandLine({"pass.wav", "s"})).empty());
  // The main picture is written only under a picture extension (or a final
  // "." that takes the output format's).
  for (const char* output : {"out.", "out.BMP", "dir.d/out.jpg", "out.png"})
    EXPECT_TRUE(BatchCommandNotes(ParseCommandLine({"pass.wav", output})).empty()) << output;
  for (const char* output : {"out.tif", "out.jpeg", "out", "dir.d/out"}) {
    const auto notes = BatchCommandNotes(ParseCommandLine({"pass.wav", output, "k"}));
    ASSERT_EQ(notes.size(), 1u) << output;
    EXPECT_NE(notes[0].find(std::string("'") + output + "' writes no main picture"), std::string::npos)
        << notes[0];
  }
  EXPECT_TRUE(BatchCommandNotes(ParseCommandLine({"pass.wav"})).empty());
}

}  // namespace
