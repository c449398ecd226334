#pragma once

// Which satellite of an element set file a recording is of, when the user
// does not say: the file name often tells (receiving programs put the
// satellite's name into it), else the file's first NOAA is taken.

#include <string>
#include <vector>

#include "orbit/TwoLineElements.h"

// "NOAA 15", "NOAA 18" or "NOAA 19" when the file's name (not its folder)
// names one of them ("noaa19_20160810.wav", "NOAA-18 pass.wav", "n15.wav"
// does not count); empty otherwise.
std::string SatelliteFromFileName(const std::string& fileName);

// The name of the first set whose name holds "NOAA"; empty when none does.
std::string FirstNoaaName(const std::vector<TTwoLineElements>& sets);

// stated when not empty, else the file name's satellite, else the first NOAA.
std::string ChosenSatellite(const std::string& stated, const std::string& fileName,
                            const std::vector<TTwoLineElements>& sets);
