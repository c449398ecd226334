#include <gtest/gtest.h>

#include "controller/CommandLine.h"

namespace {

TEST(CommandLine, Forms) {
  EXPECT_EQ(ParseCommandLine({}).Form, TCommandLineForm::None);

  auto open = ParseCommandLine({"pass.wav"});
  EXPECT_EQ(open.Form, TCommandLineForm::Open);
  EXPECT_EQ(open.Source, "pass.wav");
  EXPECT_FALSE(open.Northbound.has_value());

  auto north = ParseCommandLine({"pass.wav", "n"});
  EXPECT_EQ(north.Form, TCommandLineForm::Open);
  EXPECT_EQ(north.Northbound, true);
  EXPECT_EQ(ParseCommandLine({"pass.wav", "S"}).Northbound, false);

  auto batch = ParseCommandLine({"pass.wav", "out.png", "k", "f11030"});
  EXPECT_EQ(batch.Form, TCommandLineForm::Batch);
  EXPECT_EQ(batch.Output, "out.png");
  EXPECT_EQ(batch.Options, (std::vector<std::string>{"k", "f11030"}));
  // Two characters are an output name, not a direction.
  EXPECT_EQ(ParseCommandLine({"pass.wav", "ns"}).Form, TCommandLineForm::Batch);
}

TEST(CommandLine, BatchDefaults) {
  TBatchOptions o;
  EXPECT_TRUE(o.Northbound);
  EXPECT_TRUE(o.ChannelJpeg);
  EXPECT_FALSE(o.LargeImage);
  EXPECT_FALSE(o.EqualiseHistogram);
  EXPECT_TRUE(o.CropNoise);
  EXPECT_FALSE(o.LuminanceFromIR || o.Geostationary || o.TapeInput || o.InputFilter);
  EXPECT_FALSE(o.KeepOpen);
}

TEST(CommandLine, OptionLetters) {
  auto applied = [](std::initializer_list<const char*> args) {
    TBatchOptions o;
    for (const char* a : args) ApplyBatchOption(a, o);
    return o;
  };
  EXPECT_FALSE(applied({"south"}).Northbound);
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

  EXPECT_EQ(applied({"mnoaa15"}).SensorModel, 3);
  EXPECT_EQ(applied({"MNOAA14"}).SensorModel, 2);
  EXPECT_EQ(applied({"m-noaa12"}).SensorModel, 1);
  EXPECT_EQ(applied({"m"}).SensorModel, 0);
}

TEST(CommandLine, SampleRateAndGammaLimits) {
  struct Case {
    const char* arg;
    std::optional<int32_t> rate;
    std::optional<float> gamma;
  };
  const Case cases[] = {
      {"f11030", 11030, std::nullopt}, {"f10925", 10925, std::nullopt},
      {"f11125", 11125, std::nullopt}, {"f10924", std::nullopt, std::nullopt},
      {"f12000", std::nullopt, std::nullopt}, {"fx", std::nullopt, std::nullopt},
      {"f110x", std::nullopt, std::nullopt},  {"g2.2", std::nullopt, 2.2f},
      {"g0.2", std::nullopt, 0.2f},          {"g5", std::nullopt, 5.0f},
      {"g7", std::nullopt, std::nullopt},    {"g0.1", std::nullopt, std::nullopt},
      {"g", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    TBatchOptions o;
    ApplyBatchOption(c.arg, o);
    EXPECT_EQ(o.RXSampleRate, c.rate) << c.arg;
    EXPECT_EQ(o.Gamma, c.gamma) << c.arg;
  }
}

}  // namespace
