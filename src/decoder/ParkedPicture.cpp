/*
 * Writes the pixel block of a large 16-bit grey picture to a scratch file and later builds an
 * equal picture from it, whole or in converted bands. The held file is itself the parked state:
 * Copy sets it last, and both restores move it out first, so a picture can be taken back once,
 * even if that attempt fails. The sizes stored beside it give the read offsets.
 */
#include "decoder/ParkedPicture.h"

#include <algorithm>
#include <cstring>

#include "files/ScratchFile.h"

// Defined here because the header only declares TScratchFile, and the unique_ptr needs the
// complete type to delete it.
TParkedPicture::TParkedPicture() = default;
TParkedPicture::~TParkedPicture() = default;

bool TParkedPicture::Park(TIplImagePtr& picture, const std::string& folder, std::string& reason) {
  reason.clear();
  if (!picture || !Copy(*picture, folder, reason)) return false;
  picture.reset();
  return true;
}

bool TParkedPicture::Copy(const IplImage& picture, const std::string& folder, std::string& reason) {
  reason.clear();
  // These refusals, like the layout check below, leave reason empty; only a scratch file failure
  // fills it.
  if (FFile || !picture.imageData || picture.roi || picture.imageSize < MinBytes) return false;
  // Taken back as a new picture of the same size, which must lay its rows
  // out as this one does.
  if (picture.depth != IPL_DEPTH_16U || picture.nChannels != 1 ||
      picture.widthStep != Grey16WidthStep(picture.width) ||
      int64_t(picture.widthStep) * picture.height != picture.imageSize)
    return false;
  std::unique_ptr<TScratchFile> file = TScratchFile::Create(folder, reason);
  if (!file) return false;
  if (!file->WriteAt(0, picture.imageData, size_t(picture.imageSize))) {
    reason = "cannot write a temporary file: " + file->Reason();
    return false;
  }
  FWidth = picture.width;
  FHeight = picture.height;
  FWidthStep = picture.widthStep;
  FImageSize = picture.imageSize;
  // Taken over only after the full write, so a failed copy leaves nothing parked.
  FFile = std::move(file);
  return true;
}

TIplImagePtr TParkedPicture::Restore(std::string& reason) {
  reason.clear();
  if (!FFile) return nullptr;
  const std::unique_ptr<TScratchFile> file = std::move(FFile);
  TIplImagePtr picture = CreateGrey16(FWidth, FHeight, false);
  if (!picture) {
    reason = "no memory to take the raw picture back";
    return nullptr;
  }
  return ReadRows(*file, 0, *picture, reason) ? std::move(picture) : nullptr;
}

TIplImagePtr TParkedPicture::RestoreInBands(const TBandConversion& convert, std::string& reason) {
  reason.clear();
  if (!FFile) return nullptr;
  const std::unique_ptr<TScratchFile> file = std::move(FFile);
  TIplImagePtr band, result;
  // 600 rows go as bands of 256, 256 and 88; the band buffer is made anew only when the row count
  // changes.
  for (int first = 0; first < FHeight; first += BandRows) {
    const int rows = std::min(BandRows, FHeight - first);
    if (!band || band->height != rows) band = CreateGrey16(FWidth, rows, false);
    if (!band) {
      reason = "no memory to take the raw picture back";
      return nullptr;
    }
    if (!ReadRows(*file, first, *band, reason)) return nullptr;
    const TIplImagePtr converted = convert(*band);
    // The result's width is known only from the first converted band; later bands must match it.
    if (!result && converted) result = CreateGrey16(converted->width, FHeight, false);
    if (!converted || !result || converted->height != rows || converted->width != result->width ||
        converted->depth != IPL_DEPTH_16U || converted->nChannels != 1) {
      reason = "the raw picture could not be converted";
      return nullptr;
    }
    // Only pixels are copied, row by row, since the converted band may pad its rows differently.
    const size_t rowBytes = size_t(result->width) * sizeof(uint16_t);
    for (int row = 0; row < rows; ++row)
      std::memcpy(Row16(*result, first + row), Row16(*converted, row), rowBytes);
  }
  return result;
}

bool TParkedPicture::ReadRows(const TScratchFile& file, int first, IplImage& rows,
                              std::string& reason) const {
  // File offsets count in stored row steps, so the target must have the same step; a short read is
  // a failure.
  const size_t bytes = size_t(rows.height) * size_t(FWidthStep);
  std::string error = "it is shorter";
  if (rows.widthStep == FWidthStep &&
      file.ReadAt(uint64_t(first) * uint64_t(FWidthStep), rows.imageData, bytes, &error) == bytes)
    return true;
  reason = "cannot read the raw picture back from its temporary file: " + error;
  return false;
}
