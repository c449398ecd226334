// Post-processing: the decoder builds the result pictures from its raw
// picture with the current options; it can be repeated without decoding.

#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"

bool TProcessingController::PostProcess() {
  FVideoDecoder->SetAutoBlack(FOptions.AutoBlack);
  FVideoDecoder->SetEqualiseHistogram(FOptions.EqualiseHistogram);
  FVideoDecoder->SetLargeImage(FOptions.LargeImage);
  FVideoDecoder->SetNorthbound(FOptions.Northbound);
  FVideoDecoder->SetTempToColourLookup(
      FCurrentColourMap >= 0 ? FColourMaps[size_t(FCurrentColourMap)].Bitmap.get() : nullptr);

  EmptyResultPictures(!FPictureSource);
  FTemperaturePicture.SetSize(0, 0);
  FVideoDecoder->SetCropNoise(FOptions.CropNoise);

  if (FIsNoaa) {
    FVideoDecoder->BuildPictures(FPictureSource ? nullptr : &FMainPicture, &FChannelAPicture,
                                 &FStatistics, FOptions.TapeInput, FOptions.LuminanceFromIR,
                                 &FGreyTemperatures, &FTemperaturePicture, &FFalseColourPicture,
                                 &FChannelBPicture);
  } else {
    FVideoDecoder->BuildPictures(&FMainPicture, nullptr, &FStatistics, false, false, nullptr,
                                 nullptr, nullptr, nullptr);
  }
  FStatistics.Add("Video post-processing time: " + std::to_string(FVideoDecoder->FinishTime()) +
                  " millisecs (elapsed)");

  const bool produced = !FMainPicture.Empty();
  if (produced) {
    FUnsavedResults = true;
    FFrontEnd.ResultsChanged();
  }
  FFrontEnd.ProgressHidden();
  FFrontEnd.TitleChanged(ApplicationTitle);
  return produced;
}
