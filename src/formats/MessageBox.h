#pragma once

// The modal message box of core routines (the wave reader's "File is not a
// PCM file"). The program has one front end, so one service is installed
// process-wide; until one is, messages go to standard error.

#include <string>

class TMessageBoxService {
public:
  virtual ~TMessageBoxService() = default;
  // Shows text with a single OK button and returns when it is dismissed.
  virtual void Show(const std::string& text, const std::string& caption) = 0;
};

// Installs service (not owned; null restores the standard-error default) and
// returns the one installed before.
TMessageBoxService* InstallMessageBoxService(TMessageBoxService* service);

// Shows a message through the installed service.
void ShowMessageBox(const std::string& text, const std::string& caption);

// Installs a service for the lifetime of the object and restores the previous
// one afterwards.
class TScopedMessageBoxService {
public:
  explicit TScopedMessageBoxService(TMessageBoxService& service)
      : FPrevious(InstallMessageBoxService(&service)) {}
  ~TScopedMessageBoxService() { InstallMessageBoxService(FPrevious); }
  TScopedMessageBoxService(const TScopedMessageBoxService&) = delete;
  TScopedMessageBoxService& operator=(const TScopedMessageBoxService&) = delete;

private:
  TMessageBoxService* FPrevious;
};
