#include "controller/ProcessingController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

std::string LowerCaseExtension(const std::string& fileName) {
  const size_t folderEnd = fileName.find_last_of("/\\");
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (folderEnd != std::string::npos && dot < folderEnd)) return {};
  std::string extension = fileName.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

TProcessingController::TProcessingController(TFrontEnd& frontEnd)
    : FFrontEnd(frontEnd),
      FMessageBox(frontEnd),
      FMessageBoxInstalled(FMessageBox),
      FSignalSource(std::make_unique<TSignalSource>("Signal_source")) {}

TProcessingController::~TProcessingController() = default;

bool TProcessingController::OpenSource(const std::string& fileName) {
  const std::string extension = LowerCaseExtension(fileName);
  if (extension == ".wav") return ProcessWaveFile(fileName);
  if (extension == ".bmp" || extension == ".jpg" || extension == ".png")
    return ProcessPictureFile(fileName);
  return false;
}

bool TProcessingController::ProcessWaveFile(const std::string&) {
  return ReportPathUnavailable(false, "Decoding wave files");
}

bool TProcessingController::ProcessPictureFile(const std::string&) {
  return ReportPathUnavailable(true, "Reprocessing picture files");
}

bool TProcessingController::ReportPathUnavailable(bool picturePath, const std::string& what) {
  FFrontEnd.RunStarted(picturePath);
  FFrontEnd.ShowMessage(what + " is not available yet in this version.", "");
  FFrontEnd.RunEnded();
  return false;
}

void TProcessingController::RequestStop() { FSignalSource->Stop(); }

std::vector<TSignalProcessor*> TProcessingController::ChainStages() const {
  std::vector<TSignalProcessor*> stages;
  for (TSignalProcessor* stage = FSignalSource.get(); stage; stage = stage->DataSink()) {
    if (std::find(stages.begin(), stages.end(), stage) != stages.end()) break;
    stages.push_back(stage);
  }
  return stages;
}

void TProcessingController::ResetStageTimes() {
  for (TSignalProcessor* stage : ChainStages()) stage->SetProcessingTicks(0);
}

void TProcessingController::ReportStageTimes() {
  for (const TSignalProcessor* stage : ChainStages()) {
    const double ms = double(stage->ProcessingTicks()) * 1000.0 / double(PerformanceFrequency);
    char line[64];
    std::snprintf(line, sizeof line, "    %.0f ms", ms);
    FFrontEnd.StatisticsLine("  " + stage->Name() + line);
  }
}
