#pragma once

// One call of ProcessNoaaApt with every input and output held together, so
// that tests name only the options they change.

#include <string>
#include <vector>

#include "noaa/ColourModels.h"
#include "noaa/SignalNOAAapt.h"
#include "noaa/Thermal.h"
#include "picture/BMPExtImage.h"
#include "formats/StatisticsLog.h"

namespace noaatest {

struct TNoaaRun {
  // Inputs: none of the options' turns, sizes, crops, sharpening or
  // equalisation, and a gamma of 1, unless a test says otherwise.
  TNoaaOptions Options = [] {
    TNoaaOptions options;
    options.CropNoise = false;
    options.EqualiseHistogram = false;
    options.Sharpen = shNone;
    options.Gamma = 1.0f;
    return options;
  }();
  bool WithFalseColour = true;
  bool RowsFromPicture = false;  // the rows are a loaded picture's
  TExtBitmap ColourMap = MakeColourModel(cmHSV);
  TSensor Sensor;

  // Outputs.
  TExtBitmap ChannelA, ChannelB, FalseColour, Temperature;
  TGreyTemperatures GreyTemperatures{};
  TNoaaResults Results;
  TStatisticsLines Log;
  std::vector<std::pair<int, std::string>> Progress;
  bool Result = false;

  bool Run(const IplImage* raw) {
    TProgressEvent progress = [this](const void* sender, TProgressStage stage, int percent,
                                     bool redraw, const TProgressRect& rect,
                                     const std::string& message) {
      EXPECT_EQ(sender, nullptr);
      EXPECT_EQ(stage, psRunning);
      EXPECT_FALSE(redraw);
      EXPECT_EQ(rect.Left + rect.Top + rect.Right + rect.Bottom, 0);
      Progress.emplace_back(percent, message);
    };
    Result = ProcessNoaaApt(raw, &ChannelA, &ChannelB, WithFalseColour ? &FalseColour : nullptr,
                            Sensor, Options, progress, &Temperature, &GreyTemperatures,
                            &ColourMap, Results, &Log, RowsFromPicture);
    return Result;
  }
  int32_t RecordCount() const { return int32_t(Results.Records.size()); }
  const TNoaaLineStats* Records() const { return Results.Records.empty() ? nullptr : Results.Records.data(); }

  // Compares whole lines, so numbers and punctuation must match exactly.
  bool Logged(const std::string& line) const {
    for (const std::string& l : Log.Lines())
      if (l == line) return true;
    return false;
  }
  std::vector<int> Percents() const {
    std::vector<int> p;
    for (const auto& [percent, message] : Progress) p.push_back(percent);
    return p;
  }
};

}  // namespace noaatest
