#pragma once

// The digital header line of a Meteosat picture: 50 characters sent as 400
// bits of 1/1680 s, most significant bit first, near the start of the first
// line (which opens on its sync).

#include <cstdint>
#include <string>

#include "vendor/ipl/ipl.h"

constexpr int MeteosatHeaderCharacters = 50;

// The characters read from row 0 of the raw picture sampled at `rate`: a
// bit is 1 where the value exceeds the midpoint of the row's extremes. Bits
// whose sample would lie beyond the row read as 0.
std::string DecodeMeteosatHeader(const IplImage& rawPicture, int32_t rate);

// The text as the statistics list shows it: printable ASCII as it is, any
// other code as "\xHH".
std::string PrintableHeader(const std::string& header);
