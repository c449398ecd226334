/*
 * Picks the satellite name for a recording by falling through three sources: the user's word, the
 * file name, then the element sets in their order.
 */
#include "orbit/SatelliteChoice.h"

#include <regex>

std::string SatelliteFromFileName(const std::string& fileName) {
  // The character before "noaa" may not be a letter or digit, and no digit may follow the number,
  // so "noaa190" is not taken for NOAA 19.
  static const std::regex noaa("(?:^|[^a-z0-9])noaa[ _-]?(15|18|19)(?![0-9])", std::regex::icase);
  const size_t slash = fileName.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  std::smatch m;
  if (!std::regex_search(name, m, noaa)) return {};
  return "NOAA " + m[1].str();
}

std::string FirstNoaaName(const std::vector<TTwoLineElements>& sets) {
  for (const TTwoLineElements& set : sets)
    if (SatelliteNameKey(set.Name).find("noaa") != std::string::npos) return set.Name;
  return {};
}

std::string ChosenSatellite(const std::string& stated, const std::string& fileName,
                            const std::vector<TTwoLineElements>& sets) {
  if (!stated.empty()) return stated;
  if (std::string named = SatelliteFromFileName(fileName); !named.empty()) return named;
  return FirstNoaaName(sets);
}
