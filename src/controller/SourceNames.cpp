/*
 * Supplies the caption suffix for a decoded format and the lower-case extension by which file
 * formats are told apart.
 */
#include "controller/SourceNames.h"

#include <algorithm>
#include <cctype>

#include "picture/PictureFiles.h"

std::string SatelliteCaptionSuffix(TDecodeParameters format, TSensorModel model) {
  switch (format) {
    case dpMeteor: return " - Meteor";
    case dpResurs: return " - Resurs";
    case dpNOAAapt:
      switch (model) {
        case smNOAA12: return " - NOAA 12";
        case smNOAA14: return " - NOAA 14";
        case smNOAA15: return " - NOAA 15";
        // Any other sensor model still names the satellite family.
        default: return " - NOAA";
      }
    case dpOkean: return " - OKEAN";
    case dpSich: return " - SICH";
    case dpOkeanO: return " - OKEAN-O";
    case dpMeteosat: return " - Meteosat";
    case dpWEFAX: return " - WEFAX";
  }
  // Reached only by a format value outside the cases above.
  return {};
}

std::string LowerCaseExtension(const std::string& fileName) {
  // Names typed by hand may use '\' between folders too.
  const size_t backslash = fileName.find_last_of('\\');
  // Cutting after the last backslash keeps a dot in a folder name, as in "v1.2\pass", from
  // starting the extension.
  std::string extension =
      ExtractFileExt(backslash == std::string::npos ? fileName : fileName.substr(backslash + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}
