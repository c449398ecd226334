/*
 * Turns a typed station position into a TGeodetic and back into display text. Parsing splits at
 * commas, converts each part with Number, checks the ranges and only then fills the result. The
 * first failure sets problem and returns nullopt; on success problem is left untouched.
 */
#include "orbit/StationLocation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

std::optional<double> Number(const std::string& field) {
  const size_t begin = field.find_first_not_of(' ');
  const size_t end = field.find_last_not_of(' ');
  if (begin == std::string::npos) return std::nullopt;
  const std::string text = field.substr(begin, end - begin + 1);
  char* stop = nullptr;
  const double value = std::strtod(text.c_str(), &stop);
  // The whole trimmed field must be consumed, so "52.2N" is refused, as are "nan" and "inf", which
  // strtod accepts.
  if (stop != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<TGeodetic> ParseStationLocation(const std::string& text, std::string& problem) {
  std::vector<std::string> fields;
  std::istringstream stream(text);
  for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
  // getline yields no empty field after a final comma. Adding it makes "52.2,0.1," fail on a blank
  // height instead of passing with height 0.
  if (!text.empty() && text.back() == ',') fields.push_back("");
  if (fields.size() < 2 || fields.size() > 3) {
    problem = "the station '" + text + "' is not LAT,LON[,HEIGHT]";
    return std::nullopt;
  }
  std::optional<double> values[3] = {Number(fields[0]), Number(fields[1]), fields.size() == 3 ? Number(fields[2]) : 0.0};
  for (size_t i = 0; i < fields.size(); ++i)
    if (!values[i]) {
      problem = "the station '" + text + "' is not LAT,LON[,HEIGHT]: '" + fields[i] + "' is not a number";
      return std::nullopt;
    }
  if (*values[0] < -90 || *values[0] > 90) {
    problem = "the station's latitude " + fields[0] + " is outside -90 .. 90 degrees";
    return std::nullopt;
  }
  if (*values[1] < -180 || *values[1] > 360) {
    problem = "the station's longitude " + fields[1] + " is outside -180 .. 360 degrees";
    return std::nullopt;
  }
  if (*values[2] < -500 || *values[2] > 10000) {
    problem = "the station's height " + fields[2] + " is outside -500 .. 10000 metres";
    return std::nullopt;
  }
  TGeodetic station;
  station.LatitudeDeg = *values[0];
  // Longitudes above 180 become negative: 359.88 is stored as -0.12, while 180 itself stays.
  station.LongitudeDeg = *values[1] > 180 ? *values[1] - 360 : *values[1];
  station.HeightKm = *values[2] / 1000.0;
  return station;
}

std::string FormatStationLocation(const TGeodetic& station) {
  char text[80];
  // The letter carries the sign, hence the fabs; -0.12 prints as "0.1200 W".
  std::snprintf(text, sizeof text, "%.4f %c, %.4f %c, %.0f m", std::fabs(station.LatitudeDeg),
                station.LatitudeDeg < 0 ? 'S' : 'N', std::fabs(station.LongitudeDeg),
                station.LongitudeDeg < 0 ? 'W' : 'E', station.HeightKm * 1000.0);
  return text;
}
