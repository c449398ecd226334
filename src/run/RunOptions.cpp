/*
 * Copies the persisted settings into the options a run starts from, turning stored codes into enum
 * or numeric values on the way. Options without a setting, such as KeepOpen and ChannelFormat,
 * keep their declared defaults.
 */
#include "run/RunOptions.h"

#include "orbit/StationLocation.h"

TRunOptions RunOptionsFrom(const TPersistedSettings& settings) {
  TRunOptions options;
  options.ConvertOtherFormats = settings.ConvertOtherFormats.Value();
  options.NormaliseLevel = settings.NormaliseLevel.Value();
  options.CorrectSampleRate = settings.CorrectSampleRate.Value();
  // A stored 9000 lies outside 10900 .. 11150 and becomes 11025.
  options.SampleRate = SampleRateForSetting(settings.SampleRate.Value());
  options.Geostationary = settings.Geostationary.Value();
  options.InputFilter = settings.InputFilter.Value();
  options.TapeInput = settings.TapeInput.Value();
  options.SpecifiedDecoding = settings.SpecifiedDecoding.Value();
  options.DetectorBandwidth = DetectorBandwidthOfCode(settings.DetectorBandwidth.Value());
  options.LayoutRecognition = settings.LayoutRecognition.Value();
  options.SatelliteFormat = FormatOfCode(settings.SatelliteFormat.Value());
  options.AutoBlack = settings.AutoBlack.Value();
  options.EqualiseHistogram = settings.EqualiseHistogram.Value();
  options.LargeImage = settings.LargeImage.Value();
  options.CropNoise = settings.CropNoise.Value();
  options.LuminanceFromIR = settings.NoaaLumChanB.Value();
  // The mapping comes before the cast, so a stored 7 becomes 1 and no out-of-range number is
  // turned into a TSharpen.
  options.Sharpen = TSharpen(SharpenForSetting(settings.Sharpen.Value()));
  options.Gamma = float(GammaForSetting(settings.GammaCorrect.Value()));
  options.SensorModel = TSensorModel(SatelliteModelForSetting(settings.SatelliteModel.Value()));
  options.OutputFormat = TOutputFormat(OutputFormatForSetting(settings.OutputFormat.Value()));
  options.ChannelJpeg = settings.NoaaJpegOutput.Value();
  options.OrbitElementsFile = settings.OrbitElementsFile.Value();
  // A station setting that is not a place gives no elevation (the window's
  // station item says why when it is set).
  std::string problem;
  // The parser's reason is received in problem and dropped here; only the parsed result is kept.
  options.Station = ParseStationLocation(settings.StationLocation.Value(), problem);
  return options;
}
