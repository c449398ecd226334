#pragma once

// The program with its main window: chosen by main() when a display is
// there. Qt-free, so that main() needs no Qt header.

#include <functional>
#include <string>
#include <vector>

#include "controller/ProcessingController.h"

struct TWindowChoice {
  bool Window = false;  // the window can be shown
  std::string Note;     // why not, when a display was named but does not answer
};

// Whether to show the window: a display answers (the X server of DISPLAY, or
// the compositor of WAYLAND_DISPLAY, is listening) and neither the platform
// asked for with "-platform" (empty: none) nor QT_QPA_PLATFORM is
// "offscreen" or "minimal". A stale DISPLAY or WAYLAND_DISPLAY beside one
// that answers is removed from the environment, so that Qt does not try it.
TWindowChoice ChooseWindow(const std::string& platform);

// The Qt platforms installed ("offscreen", "xcb", ...), and the usage
// problem of a platform (asked, else QT_QPA_PLATFORM) that is none of them,
// or empty.
std::vector<std::string> KnownPlatforms();
std::string UnknownPlatformProblem(const std::string& platform);

// Runs the window until it closes with the program's command line and its
// long options' changes to the run. Returns the exit code.
int RunMainWindow(int& argc, char** argv, const TCommandLine& line,
                  const TRunOptionsEdits& longOptions, TControllerPaths paths);
