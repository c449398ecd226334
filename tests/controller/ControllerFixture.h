#pragma once

// A controller with its own settings store and data folder in a temporary
// folder, so tests never touch the user's settings or colour maps.

#include <memory>
#include <string>
#include <vector>

#include "controller/ProcessingController.h"
#include "support/TestPaths.h"

namespace testsupport {

// Records every notification; questions get the answer set in `answer`
// (or their default when it is unset).
class TRecordingFrontEnd : public TFrontEnd {
public:
  std::vector<std::string> calls;
  std::vector<std::string> statistics;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  int answerOverride = -1;  // a TAskAnswer, or -1 for the default button

  void RunStarted(bool picturePath) override {
    calls.push_back(picturePath ? "RunStarted(picture)" : "RunStarted(wave)");
  }
  void RunEnded() override { calls.push_back("RunEnded"); }
  void StatisticsCleared() override {
    calls.push_back("StatisticsCleared");
    statistics.clear();
  }
  void StatisticsLine(const std::string& text) override { statistics.push_back(text); }
  void CaptionChanged(const std::string& text) override { calls.push_back("Caption " + text); }
  void TitleChanged(const std::string& text) override { calls.push_back("Title " + text); }
  void ProgressShown(const std::string& text, int percent) override {
    calls.push_back("Progress " + text + " " + std::to_string(percent));
  }
  void ProgressHidden() override { calls.push_back("ProgressHidden"); }
  void ResultsChanged() override { calls.push_back("ResultsChanged"); }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    calls.push_back("ShowMessage");
    messages.push_back(caption + ": " + text);
  }
  TAskAnswer Ask(const std::string& title, const std::string&, TAskButtons,
                 TAskAnswer defaultButton) override {
    calls.push_back("Ask");
    questions.push_back(title);
    return answerOverride >= 0 ? TAskAnswer(answerOverride) : defaultButton;
  }
  void ProcessPendingEvents() override { calls.push_back("ProcessPendingEvents"); }
};

struct TControllerFixture {
  TempDir dir;
  TSettingsStore store{dir / "settings.json"};
  TRecordingFrontEnd frontEnd;
  std::unique_ptr<TProcessingController> controller;

  TControllerFixture() { Restart(); }
  // A new controller over the same store (as at the next program start).
  void Restart() {
    controller.reset();
    controller = std::make_unique<TProcessingController>(
        frontEnd, store, TControllerPaths{"/opt/orbitview/Orbitview", dir / "data", {}});
  }
};

}  // namespace testsupport
