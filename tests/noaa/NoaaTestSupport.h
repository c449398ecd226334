#pragma once

// Shared bits of the NOAA tests: a message box that records what it is
// asked to show.

#include <string>
#include <vector>

#include "formats/MessageBox.h"

namespace noaatest {

class TRecordedMessages : public TMessageBoxService {
public:
  void Show(const std::string& text, const std::string&) override { Texts.push_back(text); }
  std::vector<std::string> Texts;
};

}  // namespace noaatest
