#pragma once

// The program's exit codes. 0 and 1 are the batch mode's own; the others
// tell apart the failures a station's scripts act on differently.

#include <vector>

enum TExitCode : int {
  ecPicturesWritten = 0,  // the source was decoded into pictures (and, in batch mode, saved)
  ecNoPicture = 1,        // no picture: not an accepted recording, not recognised, no lines
  ecUsage = 2,            // the command line is wrong: nothing was read
};

struct TExitCodeText {
  TExitCode Code;
  const char* Meaning;
};

// Every exit code with its meaning, as --help and the manual page give them.
const std::vector<TExitCodeText>& ExitCodeTexts();
