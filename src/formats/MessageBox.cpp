/*
 * Routes messages to one process-wide service, a null Installed standing for the standard-error
 * default.
 */
#include "formats/MessageBox.h"

#include <cstdio>

namespace {

class TStandardErrorMessageBox : public TMessageBoxService {
public:
  void Show(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
};

TStandardErrorMessageBox DefaultService;
TMessageBoxService* Installed = nullptr;

}  // namespace

// Handing back the previous pointer lets TScopedMessageBoxService objects nest, provided they end
// in the reverse order of their creation.
TMessageBoxService* InstallMessageBoxService(TMessageBoxService* service) {
  TMessageBoxService* previous = Installed;
  Installed = service;
  return previous;
}

void ShowMessageBox(const std::string& text, const std::string& caption) {
  (Installed ? *Installed : static_cast<TMessageBoxService&>(DefaultService)).Show(text, caption);
}
