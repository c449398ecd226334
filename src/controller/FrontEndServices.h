#pragma once

// What the controller puts between core code and its front end: the core
// message boxes and the statistics list, each also recorded in the run's
// report.

#include <string>
#include <vector>

#include "controller/FrontEnd.h"
#include "controller/RunReport.h"
#include "formats/MessageBox.h"
#include "formats/StatisticsLog.h"

// Forwards core message boxes to the front end; each is a warning of the
// run's report.
class TFrontEndMessageBox : public TMessageBoxService {
public:
  TFrontEndMessageBox(TFrontEnd& frontEnd, TRunReport& report)
      : FFrontEnd(frontEnd), FReport(report) {}
  void Show(const std::string& text, const std::string& caption) override {
    FReport.Warn(caption.empty() ? text : caption + ": " + text);
    FFrontEnd.ShowMessage(text, caption);
  }

private:
  TFrontEnd& FFrontEnd;
  TRunReport& FReport;
};

// The statistics list: kept for the diagnostics panel and shown by the
// front end line by line; its warnings also go to the run's report.
class TFrontEndStatistics : public TStatisticsLog {
public:
  TFrontEndStatistics(TFrontEnd& frontEnd, TRunReport& report)
      : FFrontEnd(frontEnd), FReport(report) {}
  void Add(const std::string& line) override;
  void Warn(const std::string& line) override;
  // Empties the list; the kept notes head it again.
  void Clear();
  // A line that heads the list after every Clear from now on.
  void KeepNote(const std::string& line) { FNotes.push_back(line); }
  const std::vector<std::string>& Lines() const { return FLines; }

private:
  TFrontEnd& FFrontEnd;
  TRunReport& FReport;
  std::vector<std::string> FLines;
  std::vector<std::string> FNotes;
};
