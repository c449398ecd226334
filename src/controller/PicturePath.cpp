// The picture path: a saved NOAA main picture (BMP, PNG or JPEG) becomes the
// decoder's raw picture again and is post-processed as if just decoded.

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "analysis/SignalAnalysis.h"
#include "controller/PicturePath.h"
#include "controller/ProcessingController.h"
#include "controller/SourceNames.h"
#include "decoder/SignalVideoDecode.h"
#include "files/SafeFile.h"
#include "picture/JpegFiles.h"
#include "picture/PictureFileIO.h"
#include "picture/PngImage.h"

namespace {

// The message of a picture file error with the file and the library's
// reason, which the fixed texts ("Error Reading File!") leave out.
std::string PictureErrorText(const EPictureError& error, const std::string& fileName) {
  // The file name is added only if the text does not already hold it. The error's own file name
  // goes before the one passed in, which serves when the error carries none.
  std::string text = error.what();
  const std::string& file = error.FileName().empty() ? fileName : error.FileName();
  if (text.find(file) == std::string::npos) text += " (" + file + ")";
  if (!error.Detail().empty()) text += ": " + error.Detail();
  return text;
}

}  // namespace

TPicturePath::TPicturePath(TProcessingController& controller) : FC(controller) {}

bool TPicturePath::ChannelPicturesMade(const std::string& fileName) {
  // The main picture is the file itself: without channel pictures the run
  // made nothing, and says why.
  if (!FC.FPictures.ChannelB.Empty()) return true;
  // The missing sync is tested first, so it is the reason given when both flags are set; the last
  // branch takes whatever else left channel B empty.
  const TNoaaResults& noaa = FC.FRun.Decoder().NoaaResults();
  if (noaa.ChannelBSyncMissing) {
    FailPicture(roNotNoaaPicture, fileName + " is not a NOAA picture: no channel B sync.");
  } else if (noaa.TooFewRows) {
    FailPicture(roTooFewLines, "No channel pictures: " + fileName + " has " +
                                   std::to_string(FC.FPictures.Main.Height()) + " rows, at least " +
                                   std::to_string(NoaaMinimumRows) + " are needed.");
  } else {
    FailPicture(roNoPicture,
                "No channel pictures could be made from " + fileName + " (the statistics say why).");
  }
  return false;
}

// Records the failure in the run's report and shows the user the same sentence, so the two cannot
// differ.
void TPicturePath::FailPicture(TRunOutcome outcome, const std::string& reason) {
  FC.FReport.Fail(outcome, reason);
  FC.FFrontEnd.ShowMessage(reason, "");
}

// Makes the height even: 1201 rows become 1200, and the warning names the 1201. An empty picture
// counts as even and is left alone.
void TPicturePath::DropOddLastRow() {
  const int rows = FC.FPictures.Main.Height();
  if (rows % 2 == 0) return;
  FC.FPictures.Main.SetHeight(rows - 1);
  FC.FStatistics.Warn("Main bitmap has an odd number of rows (" + std::to_string(rows) +
                   "): the last one is dropped.");
}

bool TPicturePath::Process(const std::string& fileName) {
  std::error_code ec;
  // Nothing changes, but the user is told, as for a missing recording (a
  // recent file may have gone since).
  if (!std::filesystem::exists(fileName, ec)) {
    // A missing file leaves ec clear; a set ec means that the question itself failed, for example
    // for lack of access to the folder.
    const std::string reason =
        ec ? fileName + " cannot be read: " + ec.message() + "." : fileName + " does not exist.";
    FailPicture(roUnreadableSource, reason);
    return false;
  }

  // The run begins here, after the check that may return early. From this point no return comes
  // before EndRun, so a picture that fails to load also passes through the closing calls.
  FC.FRunning = true;
  FC.FSource.PictureSource = true;
  FC.FStopRequested = false;
  FC.FFrontEnd.RunStarted(true);
  FC.FStatistics.Clear();
  FC.FFrontEnd.IntroductionChanged("Processing - press Esc to stop");
  FC.FFrontEnd.ProgressShown("Loading image", 0);
  FC.FRun.ForgetResult();

  // LoadOverlay looks for its files by FSource.Stem, so the source names are set before it.
  FC.SetSourceNames(fileName);
  FC.LoadOverlay();
  FC.FPictures.Clear(false);
  FC.FPictures.Temperature.SetSize(0, 0);
  FC.FRun.Decoder().SetDecodeParameters(dpNOAAapt);
  FC.SetCaption(FC.FSource.Caption + SatelliteCaptionSuffix(dpNOAAapt, FC.FOptions.SensorModel));
  FC.FSource.IsNoaa = true;

  bool result = false;
  if (LoadSourcePicture(fileName)) {
    DropOddLastRow();
    FC.FPictures.Main.SetGreyPalette();
    // Converted in place before LoadRawPicture, so that the decoder is given the converted
    // picture.
    if (FC.FQuorumVariant) ConvertQuorumPicture(FC.FPictures.Main);
    if (FC.FRun.Decoder().LoadRawPicture(&FC.FPictures.Main)) {
      FC.SetCaption(FC.FSource.Caption + " - Quillmoor's weather satellite decoder");
      FC.FFrontEnd.TitleChanged(FC.FSource.Caption);
      FC.FFrontEnd.IntroductionChanged("");
      // ChannelPicturesMade is asked only after PostProcess succeeded; otherwise its message would
      // follow a failure that has another cause. The minute marker line is added to the statistics
      // in either case.
      result = FC.PostProcess() && ChannelPicturesMade(fileName);
      FC.FStatistics.Add("Minute marker at line: " +
                         std::to_string(FC.FRun.Decoder().MinuteMarkerLine()));
    } else {
      // The height is the one after DropOddLastRow: a file of 59 rows is reported with 58.
      const std::string reason = "No picture: " + fileName + " has " +
                                 std::to_string(FC.FPictures.Main.Height()) + " rows, at least 60 are needed.";
      FC.FReport.Fail(roTooFewLines, reason);
      FC.FStatistics.Add(reason);
    }
  }
  FC.FFrontEnd.ProgressHidden();
  FC.ReportPictureSizes();
  FC.EndRun();
  return result;
}

bool TPicturePath::LoadSourcePicture(const std::string& fileName) {
  std::error_code ec;
  // Tested before the extension, since a folder may be called "x.bmp" and would reach a picture
  // loader.
  if (std::filesystem::is_directory(fileName, ec)) {
    FailPicture(roUnreadableSource, fileName + " is a folder, not a picture file.");
    FC.FPictures.Main.SetSize(0, 0);
    return false;
  }
  const std::string extension = LowerCaseExtension(fileName);
  try {
    if (extension == ".bmp") {
      FC.FPictures.Main.LoadFromFile(fileName);
      if (FC.FPictures.Main.PixelFormat() != pf8bit) {
        // The report gets a short reason and the user a longer text, hence the two calls in place
        // of FailPicture.
        FC.FReport.Fail(roUnreadableSource, fileName + " is not an 8-bit greyscale picture.");
        FC.FFrontEnd.ShowMessage("Warning: file " + fileName + " is not an 8-bit greyscale file.  " +
                                  "\r" + "Orbitview cannot process this file further.",
                              "");
        FC.FPictures.Main.ResetGrey();
        return false;
      }
    } else if (extension == ".png") {
      TPngGraphic png;
      png.LoadFromFile(fileName);
      // The PNG is drawn into a bitmap set to grey beforehand, so its pixel format is not tested
      // as that of a BMP is.
      FC.FPictures.Main.ResetGrey();
      FC.FPictures.Main.SetSize(png.GetWidth(), png.GetHeight());
      png.Draw(FC.FPictures.Main, 0, 0);
    } else if (extension == ".jpg") {
      LoadJpegFile(fileName, FC.FPictures.Main);
    } else {
      return false;
    }
  } catch (const EPictureError& error) {
    // Main is reset after the message, so that nothing half loaded stays in it; Process still
    // reports the picture sizes afterwards.
    FailPicture(roUnreadableSource, PictureErrorText(error, fileName));
    FC.FPictures.Main.ResetGrey();
    return false;
  }
  return true;
}

std::filesystem::path TPicturePath::NoaaStatisticsFile() const {
  // The stem and "telem.dat" are joined without a separator: "pass" gives "passtelem.dat".
  return FC.FPaths.DataFolder / (FC.FSource.Stem + "telem.dat");
}

// Writes one line per record: mean and standard deviation of space A, then of space B, parted by
// blanks and ended by CR LF. The text is built in memory first and written in one call.
void TPicturePath::WriteNoaaStatistics() {
  const std::filesystem::path file = NoaaStatisticsFile();
  std::error_code ec;
  // The error code is not looked at: if the folder could not be made, opening the file fails and
  // is reported below.
  std::filesystem::create_directories(file.parent_path(), ec);
  std::string text;
  const TNoaaLineStats* records = FC.FRun.Decoder().Records();
  // The null test stands in the loop condition, so without records the text stays empty and an
  // empty file is written.
  for (int32_t i = 0; records && i < FC.FRun.Decoder().RecordCount(); ++i) {
    const TNoaaLineStats& r = records[i];
    text += std::to_string(r.SpaceAMean) + " " + std::to_string(r.SpaceAStdDev) + " " +
            std::to_string(r.SpaceBMean) + " " + std::to_string(r.SpaceBStdDev) + "\r\n";
  }
  TSafeFile writer(file.string());
  // The file is recorded as written only after Commit; a failure at any of the three steps falls
  // through to the report below.
  if (writer.Open() && writer.Write(text.data(), text.size()) && writer.Commit()) {
    FC.RecordWrittenFile("noaa-statistics", file.string());
    return;
  }
  // A file of the run that could not be written fails the run, like a picture.
  const std::string problem = "Cannot create file " + file.string() + ": " + writer.Reason();
  FC.FReport.Fail(roNotWritten, problem);
  FC.Tell(problem);
}
