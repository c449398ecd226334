/*
 * Holds the pictures of a run and pairs them with their output names. Saved makes the pairs,
 * Planned keeps those with a picture and a usable file format, and Existing keeps those whose file
 * is already on disk.
 */
#include "controller/ResultPictures.h"

#include <filesystem>

#include "controller/RunReport.h"
#include "controller/SourceNames.h"

TResultPictures::TResultPictures() {
  for (TExtBitmap* grey : {&Main, &MainOverlay, &ChannelA, &ChannelB, &ChannelBOverlay, &Temperature})
    grey->ResetGrey();
  FalseColour.SetPixelFormat(pf24bit);
  FalseColourOverlay.SetPixelFormat(pf24bit);
}

void TResultPictures::Clear(bool includingMain) {
  // The Temperature picture is in neither list and keeps its contents.
  if (includingMain) Main.SetSize(0, 0);
  for (TExtBitmap* picture :
       {&MainOverlay, &ChannelA, &ChannelB, &ChannelBOverlay, &FalseColour, &FalseColourOverlay})
    picture->SetSize(0, 0);
}

std::array<std::pair<const TExtBitmap*, std::string*>, 5> TResultPictures::Saved(
    TOutputNames& names, bool withMain) const {
  // An overlay that has been made takes the place of its plain picture under the same name.
  const TExtBitmap& channelB = ChannelBOverlay.Empty() ? ChannelB : ChannelBOverlay;
  const TExtBitmap& falseColour = FalseColourOverlay.Empty() ? FalseColour : FalseColourOverlay;
  return {{{withMain ? &Main : nullptr, &names.Main},
           {&MainOverlay, &names.Overlay},
           {&ChannelA, &names.ChannelA},
           {&channelB, &names.ChannelB},
           {&falseColour, &names.FalseColour}}};
}

std::vector<std::string> TResultPictures::Planned(const TOutputNames& names, bool withMain) const {
  // Saved returns pointers to names that can be changed, so the const argument needs a copy, which
  // must live as long as the loop.
  TOutputNames copy = names;
  std::vector<std::string> planned;
  for (const auto& [picture, name] : Saved(copy, withMain))
    if (picture && !picture->Empty() && ReportFileFormat(LowerCaseExtension(*name))[0] != 0)
      planned.push_back(*name);
  return planned;
}

std::vector<std::string> TResultPictures::Existing(const TOutputNames& names, bool withMain) const {
  std::vector<std::string> existing;
  // With an error code exists doesn't throw; a path that can't be examined counts as not existing.
  std::error_code ec;
  for (const std::string& name : Planned(names, withMain))
    if (std::filesystem::exists(name, ec)) existing.push_back(name);
  return existing;
}
