#pragma once

// The program with its main window: chosen by main() when a display is
// there. Qt-free, so that main() needs no Qt header.

#include <functional>
#include <string>
#include <vector>

#include "controller/ProcessingController.h"

// True when the window can be shown: a display is there (DISPLAY or
// WAYLAND_DISPLAY) and neither the platform asked for with "-platform"
// (empty: none) nor QT_QPA_PLATFORM is "offscreen" or "minimal".
bool WindowAvailable(const std::string& platform);

// Runs the window until it closes with the program's command line and its
// long options' changes to the run. Returns the exit code.
int RunMainWindow(int& argc, char** argv, const TCommandLine& line,
                  const TRunOptionsEdits& longOptions, TControllerPaths paths);
