#include "controller/ExitCodes.h"

const std::vector<TExitCodeText>& ExitCodeTexts() {
  static const std::vector<TExitCodeText> texts = {
      {ecPicturesWritten, "pictures were made (and, with OUTPUT, written)"},
      {ecNoPicture, "no picture: recording not accepted or not recognised, or too few lines"},
      {ecUsage, "wrong command line"},
  };
  return texts;
}
