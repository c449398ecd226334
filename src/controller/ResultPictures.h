#pragma once

// The result pictures of the last run: the main picture, NOAA's channel,
// false-colour and temperature pictures, and the overlay composites drawn
// over them; and which of them a save writes under which names.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "controller/OutputNames.h"
#include "picture/BMPExtImage.h"

struct TResultPictures {
  TResultPictures();

  TExtBitmap Main;
  TExtBitmap MainOverlay;
  TExtBitmap ChannelA;
  TExtBitmap ChannelB;
  TExtBitmap ChannelBOverlay;
  TExtBitmap FalseColour;         // 24-bit
  TExtBitmap FalseColourOverlay;  // 24-bit
  TExtBitmap Temperature;
  std::array<double, 256> GreyTemperatures{};  // Celsius per grey level of Temperature

  // Empties the pictures a new result replaces (all but the temperature
  // picture; the main one too when includingMain).
  void Clear(bool includingMain);

  // Each picture a save writes (or nullptr for the main picture without
  // withMain) with its name in names, in the order written: channel B and
  // false colour with their overlays where they have them.
  std::array<std::pair<const TExtBitmap*, std::string*>, 5> Saved(TOutputNames& names,
                                                                 bool withMain) const;
  // The files a save writes (pictures not empty, names of a picture
  // format), in the order written; those of them that exist.
  std::vector<std::string> Planned(const TOutputNames& names, bool withMain) const;
  std::vector<std::string> Existing(const TOutputNames& names, bool withMain) const;
};
