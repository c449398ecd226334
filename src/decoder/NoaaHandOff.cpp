#include "decoder/SignalVideoDecode.h"

// NOAA processing is linked in with a later change; until then the NOAA
// products stay as they are and the four results are cleared.
void TSatelliteVideoDecoder::HandOffToNoaa(TExtBitmap*, TStatisticsLog*, bool, TGreyTemperatures*,
                                           TExtBitmap*, TExtBitmap*, TExtBitmap*) {
  FRecordCount = 0;
  FRecords = nullptr;
  FMinuteMarkerLine = 0;
  FFirstCleanLine = 0;
}
