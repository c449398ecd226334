// The picture path: a saved NOAA main picture (BMP, PNG or JPEG) becomes the
// decoder's raw picture again and is post-processed as if just decoded.

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "analysis/SignalAnalysis.h"
#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"
#include "files/SafeFile.h"
#include "picture/JpegFiles.h"
#include "picture/PictureFileIO.h"
#include "picture/PngImage.h"

namespace {

// The message of a picture file error with the file and the library's
// reason, which the fixed texts ("Error Reading File!") leave out.
std::string PictureErrorText(const EPictureError& error, const std::string& fileName) {
  std::string text = error.what();
  const std::string& file = error.FileName().empty() ? fileName : error.FileName();
  if (text.find(file) == std::string::npos) text += " (" + file + ")";
  if (!error.Detail().empty()) text += ": " + error.Detail();
  return text;
}

}  // namespace

bool TProcessingController::ChannelPicturesMade(const std::string& fileName) {
  // The main picture is the file itself: without channel pictures the run
  // made nothing, and says why.
  if (!FPictures.ChannelB.Empty()) return true;
  const TNoaaResults& noaa = FRun.Decoder().NoaaResults();
  if (noaa.ChannelBSyncMissing) {
    FailPicture(roNotNoaaPicture, fileName + " is not a NOAA picture: no channel B sync.");
  } else if (noaa.TooFewRows) {
    FailPicture(roTooFewLines, "No channel pictures: " + fileName + " has " +
                                   std::to_string(FPictures.Main.Height()) + " rows, at least " +
                                   std::to_string(NoaaMinimumRows) + " are needed.");
  } else {
    FailPicture(roNoPicture,
                "No channel pictures could be made from " + fileName + " (the statistics say why).");
  }
  return false;
}

void TProcessingController::FailPicture(TRunOutcome outcome, const std::string& reason) {
  FReport.Fail(outcome, reason);
  FFrontEnd.ShowMessage(reason, "");
}

void TProcessingController::DropOddLastRow() {
  const int rows = FPictures.Main.Height();
  if (rows % 2 == 0) return;
  FPictures.Main.SetHeight(rows - 1);
  FStatistics.Warn("Main bitmap has an odd number of rows (" + std::to_string(rows) +
                   "): the last one is dropped.");
}

bool TProcessingController::ProcessPictureFile(const std::string& fileName) {
  std::error_code ec;
  // Nothing changes, but the user is told, as for a missing recording (a
  // recent file may have gone since).
  if (!std::filesystem::exists(fileName, ec)) {
    const std::string reason =
        ec ? fileName + " cannot be read: " + ec.message() + "." : fileName + " does not exist.";
    FailPicture(roUnreadableSource, reason);
    return false;
  }

  FRunning = true;
  FPictureSource = true;
  FStopRequested = false;
  FFrontEnd.RunStarted(true);
  FStatistics.Clear();
  FFrontEnd.IntroductionChanged("Processing - press Esc to stop");
  FFrontEnd.ProgressShown("Loading image", 0);
  FRun.ForgetResult();

  SetSourceNames(fileName);
  LoadOverlay();
  FPictures.Clear(false);
  FPictures.Temperature.SetSize(0, 0);
  FRun.Decoder().SetDecodeParameters(dpNOAAapt);
  SetCaption(FCaption + SatelliteCaptionSuffix(dpNOAAapt, FOptions.SensorModel));
  FIsNoaa = true;

  bool result = false;
  if (LoadSourcePicture(fileName)) {
    DropOddLastRow();
    FPictures.Main.SetGreyPalette();
    if (FQuorumVariant) ConvertQuorumPicture(FPictures.Main);
    if (FRun.Decoder().LoadRawPicture(&FPictures.Main)) {
      SetCaption(FCaption + " - Quillmoor's weather satellite decoder");
      FFrontEnd.TitleChanged(FCaption);
      FFrontEnd.IntroductionChanged("");
      result = PostProcess() && ChannelPicturesMade(fileName);
      FStatistics.Add("Minute marker at line: " + std::to_string(FRun.Decoder().MinuteMarkerLine()));
    } else {
      const std::string reason = "No picture: " + fileName + " has " +
                                 std::to_string(FPictures.Main.Height()) + " rows, at least 60 are needed.";
      FReport.Fail(roTooFewLines, reason);
      FStatistics.Add(reason);
    }
  }
  FFrontEnd.ProgressHidden();
  ReportPictureSizes();
  EndRun();
  return result;
}

bool TProcessingController::LoadSourcePicture(const std::string& fileName) {
  std::error_code ec;
  if (std::filesystem::is_directory(fileName, ec)) {
    FailPicture(roUnreadableSource, fileName + " is a folder, not a picture file.");
    FPictures.Main.SetSize(0, 0);
    return false;
  }
  const std::string extension = LowerCaseExtension(fileName);
  try {
    if (extension == ".bmp") {
      FPictures.Main.LoadFromFile(fileName);
      if (FPictures.Main.PixelFormat() != pf8bit) {
        FReport.Fail(roUnreadableSource, fileName + " is not an 8-bit greyscale picture.");
        FFrontEnd.ShowMessage("Warning: file " + fileName + " is not an 8-bit greyscale file.  " +
                                  "\r" + "Orbitview cannot process this file further.",
                              "");
        FPictures.Main.ResetGrey();
        return false;
      }
    } else if (extension == ".png") {
      TPngGraphic png;
      png.LoadFromFile(fileName);
      FPictures.Main.ResetGrey();
      FPictures.Main.SetSize(png.GetWidth(), png.GetHeight());
      png.Draw(FPictures.Main, 0, 0);
    } else if (extension == ".jpg") {
      LoadJpegFile(fileName, FPictures.Main);
    } else {
      return false;
    }
  } catch (const EPictureError& error) {
    FailPicture(roUnreadableSource, PictureErrorText(error, fileName));
    FPictures.Main.ResetGrey();
    return false;
  }
  return true;
}

std::filesystem::path TProcessingController::NoaaStatisticsFile() const {
  return FPaths.DataFolder / (FSourceStem + "telem.dat");
}

void TProcessingController::WriteNoaaStatistics() {
  const std::filesystem::path file = NoaaStatisticsFile();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::string text;
  const TNoaaLineStats* records = FRun.Decoder().Records();
  for (int32_t i = 0; records && i < FRun.Decoder().RecordCount(); ++i) {
    const TNoaaLineStats& r = records[i];
    text += std::to_string(r.SpaceAMean) + " " + std::to_string(r.SpaceAStdDev) + " " +
            std::to_string(r.SpaceBMean) + " " + std::to_string(r.SpaceBStdDev) + "\r\n";
  }
  TSafeFile writer(file.string());
  if (writer.Open() && writer.Write(text.data(), text.size()) && writer.Commit()) {
    RecordWrittenFile("noaa-statistics", file.string());
    return;
  }
  // A file of the run that could not be written fails the run, like a picture.
  const std::string problem = "Cannot create file " + file.string() + ": " + writer.Reason();
  FReport.Fail(roNotWritten, problem);
  Tell(problem);
}
