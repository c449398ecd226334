#include "decoder/SignalVideoDecode.h"
#include "noaa/SignalNOAAapt.h"

// NOAA processing reads the raw picture and fills the products it is given;
// its result is not used: the decoder relies on the pictures and the four
// results alone.
void TSatelliteVideoDecoder::HandOffToNoaa(const TNoaaOptions& options,
                                           TExtBitmap* channelAPicture, TStatisticsLog* log,
                                           TGreyTemperatures* greyTemperatures,
                                           TExtBitmap* temperaturePicture,
                                           TExtBitmap* falseColourPicture,
                                           TExtBitmap* channelBPicture) {
  ProcessNoaaApt(FRawPicture.get(), channelAPicture, channelBPicture, falseColourPicture, *FSensor,
                 options, FOnProgress, temperaturePicture, greyTemperatures, FTempToColourLookup,
                 FNoaa, log, FRawFromPicture);
}
