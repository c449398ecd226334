/*
 * Slices the first row of a picture at a level taken from that row and samples one pixel per bit
 * to build bytes, which a second function turns into displayable text.
 */
#include "decoder/MeteosatHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "decoder/Grey16Image.h"

std::string DecodeMeteosatHeader(const IplImage& rawPicture, int32_t rate) {
  std::string text;
  if (rawPicture.height < 1 || rawPicture.width < 1) return text;
  const uint16_t* row = Row16(rawPicture, 0);
  const int32_t width = rawPicture.width;
  const auto [lowest, highest] = std::minmax_element(row, row + width);
  // In a flat row this equals every pixel, so the strict comparison below reads all bits as 0.
  const int32_t threshold = (int32_t(*lowest) + int32_t(*highest)) / 2;

  // Single precision, advanced by repeated addition, as the bit clock is.
  float t = 0.011425737f;            // s from the line start to the first bit
  const float bitTime = 0.0005952381f;  // 1/1680 s
  for (int character = 0; character < MeteosatHeaderCharacters; ++character) {
    int code = 0;
    for (int bit = 0; bit < 8; ++bit) {
      code *= 2;
      const float position = float(rate) * t;
      // At a rate of 11025 the first bit falls at 125.97, so pixel 126 is read; later bits follow
      // 6.56 pixels apart.
      const int64_t i = int64_t(std::nearbyint(position));
      if (i >= 0 && i < width && row[i] > threshold) code += 1;
      t += bitTime;
    }
    // Zero codes are kept too, so the string may contain embedded nulls.
    text.push_back(char(code));
  }
  return text;
}

std::string PrintableHeader(const std::string& header) {
  std::string shown;
  for (const char c : header) {
    // Where char is signed, codes from 128 up would otherwise print as FFFFFFxx.
    const unsigned char code = static_cast<unsigned char>(c);
    if (code >= 32 && code < 127) {
      shown.push_back(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", code);
      shown += escape;
    }
  }
  return shown;
}
