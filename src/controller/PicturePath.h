#pragma once

// The picture path of the controller: a saved NOAA main picture becomes the
// decoder's raw picture again and is post-processed as if just decoded.

#include <filesystem>
#include <string>

#include "controller/ExitCodes.h"

class TProcessingController;

class TPicturePath {
public:
  explicit TPicturePath(TProcessingController& controller);

  // Reprocesses a ".bmp", ".jpg" or ".png" picture file; true when it gave
  // the channel pictures.
  bool Process(const std::string& fileName);
  // The NOAA statistics file of the current source (data folder + stem + "telem.dat").
  std::filesystem::path NoaaStatisticsFile() const;
  void WriteNoaaStatistics();

private:
  // Whether reprocessing made the channel pictures; when not, the run fails
  // saying why (not a NOAA picture, too few rows, or no pictures at all).
  bool ChannelPicturesMade(const std::string& fileName);
  // The run fails for reason, which the user is shown.
  void FailPicture(TRunOutcome outcome, const std::string& reason);
  // The picture path takes an even number of rows: an odd last row goes,
  // and the statistics say so.
  void DropOddLastRow();
  bool LoadSourcePicture(const std::string& fileName);

  TProcessingController& FC;
};
