#pragma once

// A decoder given its raw picture directly, as a stream would leave it, so
// that the finishing and the hand-off to NOAA processing can be tested on
// pictures built row by row.

#include <cstddef>
#include <utility>

#include "decoder/SignalVideoDecode.h"
#include "vendor/ipl/IplGrey16.h"

struct TRawPictureDecoder : TSatelliteVideoDecoder {
  // The picture and its average line.
  void SetRawPicture(TIplImagePtr picture) {
    FMaxLineLength = picture->width;
    FLineCount = picture->height;
    FAverageLine.assign(size_t(picture->width), 0.0f);
    for (int y = 0; y < picture->height; ++y)
      for (int x = 0; x < picture->width; ++x)
        FAverageLine[size_t(x)] += float(Row16(*picture, y)[x]) / float(picture->height);
    FRawPicture = std::move(picture);
  }
};
