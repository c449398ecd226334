#pragma once

// How a run of the program ended, and the exit code each ending gives. 0
// and 1 are the batch mode's own; the others tell apart the failures a
// station's scripts act on differently.

#include <string>
#include <vector>

enum TExitCode : int {
  ecPicturesWritten = 0,  // the source was decoded into pictures (and, with OUTPUT, saved)
  ecNoPicture = 1,        // no picture: not an accepted recording, not recognised, no lines
  ecUsage = 2,            // the command line is wrong: nothing was read
  ecUnreadableSource = 3, // the source is missing or cannot be read as a recording
  ecNotWritten = 4,       // pictures were made, but not every file could be written
  ecReportNotWritten = 5, // the run's report could not be written
  ecStoppedByInterrupt = 130,  // SIGINT: 128 + the signal, as a shell gives it
  ecStoppedByTerminate = 143,  // SIGTERM
};

// The ending of a run, as the report names it.
enum TRunOutcome : int {
  roWritten,            // batch: pictures made and saved
  roDecoded,            // open form: pictures made, nothing to save
  roKept,               // batch: pictures made, but every file existed and was kept
  roNoPicture,          // no picture, for no reason more specific below
  roUnsupportedSource,  // the source's extension is none of .wav, .bmp, .jpg, .png
  roNotAccepted,        // not 11025 Hz, or shorter than 30 s
  roNotRecognised,      // the transmission's type could not be determined
  roNoLineSync,         // decoded, but no line sync was found
  roTooFewLines,        // too few lines for a picture
  roNotNoaaPicture,     // a picture reprocessed as NOAA carries no channel B sync
  roUnreadableSource,   // missing, unreadable, or not a wave recording at all
  roNotWritten,         // a picture file could not be written
  roUsage,              // a wrong command line
  roReportNotWritten,   // the report itself could not be written
  roRecordingEndedEarly,  // pictures made (and saved) from a recording that ended early
};

TExitCode ExitCodeFor(TRunOutcome outcome);
// "written", "not-recognised", ...: the report's status.
const char* OutcomeName(TRunOutcome outcome);

struct TExitCodeText {
  TExitCode Code;
  const char* Meaning;
};

// Every exit code with its meaning, as --help and the manual page give them.
const std::vector<TExitCodeText>& ExitCodeTexts();
