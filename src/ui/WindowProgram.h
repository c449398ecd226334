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

// Runs the window until it closes; args: the command-line forms' arguments
// (without the program's name and the options); configure applies this
// run's options to the window's controller. Returns the exit code.
int RunMainWindow(int& argc, char** argv, const std::vector<std::string>& args,
                  TControllerPaths paths,
                  const std::function<void(TProcessingController&)>& configure);
