#pragma once

// A long raw picture put aside in a scratch file (files/ScratchFile.h) while
// a step that does not read it needs the memory, and taken back unchanged:
// the NOAA products are made from a resampled copy, so that the raw picture
// and their working pictures need not be held at once, and a main picture
// that consumes the raw picture leaves a copy for them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "vendor/ipl/IplGrey16.h"

class TScratchFile;

class TParkedPicture {
public:
  TParkedPicture();
  ~TParkedPicture();
  TParkedPicture(const TParkedPicture&) = delete;
  TParkedPicture& operator=(const TParkedPicture&) = delete;

  // Moves a picture of MinBytes or more into a scratch file in folder
  // (empty: the default folder) and frees it. False, the picture kept, for
  // a smaller one or where no scratch file can be made or written (reason
  // then says why).
  bool Park(TIplImagePtr& picture, const std::string& folder, std::string& reason);
  // The same, the picture kept as it is.
  bool Copy(const IplImage& picture, const std::string& folder, std::string& reason);
  bool Parked() const { return FFile != nullptr; }
  // The parked picture as it was, or null with reason set when it cannot be
  // read back; nothing is parked afterwards.
  TIplImagePtr Restore(std::string& reason);
  // The parked picture converted a band of rows at a time, for a conversion
  // that keeps each row apart and the count of rows (a change of width): the
  // converted picture, without the parked one ever being whole in memory.
  // Null with reason set when it cannot be read back or a band does not
  // convert; nothing is parked afterwards.
  using TBandConversion = std::function<TIplImagePtr(const IplImage& band)>;
  TIplImagePtr RestoreInBands(const TBandConversion& convert, std::string& reason);

  // A smaller picture costs more to write and read than it frees: about 20
  // minutes of an 11025 Hz raw picture.
  static constexpr int64_t MinBytes = int64_t(32) << 20;

  // Rows of a band: a few MiB of the widest raw picture.
  static constexpr int BandRows = 256;

private:
  bool ReadRows(const TScratchFile& file, int first, IplImage& rows, std::string& reason) const;

  std::unique_ptr<TScratchFile> FFile;
  int FWidth = 0;
  int FHeight = 0;
  int FWidthStep = 0;
  int FImageSize = 0;
};
