#pragma once

// The picture of a decode in progress, as the main tab shows it: the rows
// decoded so far, on the grey scale that the levels seen so far give. The
// raw rows' levels are not yet known at the start of a pass (its first rows
// are often noise), so the scale follows the rows as they come, and the rows
// already shown are drawn again when it moves clearly.

#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

#include "controller/FrontEnd.h"

class TGrowingPicture {
public:
  // Forgets every row (a new run).
  void Clear();
  // Adds rows that follow the ones held; rows of another width, or not
  // following on, start the picture again from them.
  void Add(const TDecodedRows& rows);
  int Rows() const { return FRows; }
  int Width() const { return FWidth; }
  // The rows so far, 8-bit grey; null when there are none.
  QImage Image() const;
  // The raw levels shown as black and white (the 1st and 99th percentiles
  // of the levels seen).
  uint16_t Black() const { return FBlack; }
  uint16_t White() const { return FWhite; }

private:
  void UpdateScale();
  void MapRows(int from);

  int FWidth = 0;
  int FRows = 0;
  std::vector<uint16_t> FValues;  // raw levels, row-major
  std::vector<uint8_t> FGrey;     // the same on the current scale
  std::vector<uint32_t> FHistogram = std::vector<uint32_t>(65536, 0);
  uint64_t FCount = 0;
  uint16_t FBlack = 0, FWhite = 65535;
};
