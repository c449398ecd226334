#include "decoder/ParkedPicture.h"
#include "decoder/SignalVideoDecode.h"
#include "noaa/SignalNOAAapt.h"

// NOAA processing reads the raw picture and fills the products it is given;
// its result is not used: the decoder relies on the pictures and the four
// results alone. It reads the raw picture once, into a resampled copy; from
// then on the raw picture is not held beside the products' working pictures.
void TSatelliteVideoDecoder::HandOffToNoaa(TIplImagePtr& picture, const TNoaaOptions& options,
                                           TExtBitmap* channelAPicture, TStatisticsLog* log,
                                           TGreyTemperatures* greyTemperatures,
                                           TExtBitmap* temperaturePicture,
                                           TExtBitmap* falseColourPicture,
                                           TExtBitmap* channelBPicture, bool keepRaw) {
  TParkedPicture parked;
  std::string reason;
  const auto rawRead = [&] {
    if (!keepRaw)
      picture.reset();
    else
      parked.Park(picture, {}, reason);
  };
  ProcessNoaaApt(picture.get(), channelAPicture, channelBPicture, falseColourPicture, *FSensor,
                 options, FOnProgress, temperaturePicture, greyTemperatures, FTempToColourLookup,
                 FNoaa, log, FRawFromPicture, rawRead);
  if (!parked.Parked()) return;
  picture = parked.Restore(reason);
  if (!picture && log) log->Warn("No main picture: " + reason);
}
