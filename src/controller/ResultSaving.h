#pragma once

// Saving the result pictures of the controller: under the names derived
// from one output name, with the overwrite and unsaved-results questions.

#include <string>

#include "picture/PictureFiles.h"

class TProcessingController;

class TResultSaving {
public:
  explicit TResultSaving(TProcessingController& controller);

  // Writes the result pictures for the output name (see OutputNamesFor).
  // False when a picture that was to be written was not (the user was told
  // why); declining to overwrite an existing file is not a failure.
  // Cancelling the overwrite question writes nothing (false, SaveCancelled).
  bool SaveResults(const std::string& fileName);
  bool SaveCancelled() const { return FSaveCancelled; }
  // Asks whether to save unsaved results (Yes saves) and clears the flag;
  // false when the answer was Cancel (the results stay unsaved, and the
  // caller does not go on to replace them).
  bool OfferToSaveUnsaved();
  // Save As with the chosen name: refuses (with a message) an extension
  // other than .bmp, .jpg and .png; ImageFolder becomes the name's folder
  // (unless the overwrite question is cancelled).
  // False when refused or when a picture was not written.
  bool SaveResultsAs(const std::string& fileName);
  // The window is asked to close: with unsaved results, Yes saves and closes,
  // No closes, Cancel keeps it open. True when it may close.
  bool QueryClose();
  // Existing files the last save kept (the overwrite question declined).
  int FilesKept() const { return FFilesKept; }

private:
  TProcessingController& FC;
  TPictureSaver FSaver;
  bool FSaveCancelled = false;  // the last save's overwrite question was cancelled: nothing written
  int FFilesKept = 0;
};
