/*
 * Keeps the stored list and the front end's display in step: every line, kept notes included,
 * passes through Add.
 */
#include "controller/FrontEndServices.h"

void TFrontEndStatistics::Add(const std::string& line) {
  FLines.push_back(line);
  FFrontEnd.StatisticsLine(line);
}

void TFrontEndStatistics::Warn(const std::string& line) {
  FReport.Warn(line);
  Add(line);
}

void TFrontEndStatistics::Clear() {
  FLines.clear();
  FFrontEnd.StatisticsCleared();
  for (const std::string& note : FNotes) Add(note);
}
