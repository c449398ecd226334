#include "ui/WorkerFrontEnd.h"

#include <chrono>
#include <cstdio>
#include <exception>

TWorkerFrontEnd::TWorkerFrontEnd(TFrontEnd& window)
    : FWindow(window), FWindowThread(std::this_thread::get_id()) {}

TWorkerFrontEnd::~TWorkerFrontEnd() { Shutdown(); }

bool TWorkerFrontEnd::Start(std::function<void()> job, std::function<void()> finished) {
  if (FBusy) return false;
  FBusy = true;
  FFinished = std::move(finished);
  FWorker = std::thread([this, job = std::move(job)] {
    try {
      job();
    } catch (const std::exception& error) {
      // The controller catches what a run raises; anything else ends only
      // the job, never the program.
      std::fprintf(stderr, "orbitview: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "orbitview: a command failed\n");
    }
    Post([this] { JobEnded(); });
  });
  return true;
}

void TWorkerFrontEnd::JobEnded() {
  // The worker has posted its last call and is leaving.
  if (FWorker.joinable()) FWorker.join();
  FBusy = false;
  if (FFinished) {
    std::function<void()> finished = std::move(FFinished);
    FFinished = {};
    finished();
  }
}

void TWorkerFrontEnd::Shutdown() {
  {
    std::lock_guard lock(FMutex);
    FClosing = true;
    FMadeCalls += FQueue.size();
    FQueue.clear();
  }
  FDelivered.notify_all();
  if (FWorker.joinable()) FWorker.join();
  FBusy = false;
}

void TWorkerFrontEnd::Wake() {
  // Queued to this object's (the window's) thread; the call itself carries
  // no data.
  QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void TWorkerFrontEnd::Post(std::function<void()> call) {
  {
    std::lock_guard lock(FMutex);
    if (FClosing) return;
    FQueue.push_back(std::move(call));
    ++FQueuedCalls;
    // One wake for a run of calls: the window empties the whole queue.
    if (FQueue.size() > 1) return;
  }
  Wake();
}

bool TWorkerFrontEnd::Call(std::function<void()> call) {
  std::unique_lock lock(FMutex);
  if (FClosing) return false;
  FQueue.push_back(std::move(call));
  const uint64_t ticket = ++FQueuedCalls;
  if (FQueue.size() == 1) Wake();
  FDelivered.wait(lock, [&] { return FClosing || FMadeCalls >= ticket; });
  return !FClosing;
}

void TWorkerFrontEnd::Deliver() {
  // The calls queued when this began, or as many as fit a slice of time:
  // a worker that queues as fast as the window handles must not keep the
  // window's event loop from turning. The rest wait for the next turn.
  // A modal box opened by a call turns the event loop, and this, again:
  // the worker waits for the box's answer, so nothing can be queued behind
  // it but the end of a job, whose follow-up may itself open a dialog.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(DeliverySliceMs);
  size_t left = 0;
  {
    std::lock_guard lock(FMutex);
    left = FQueue.size();
  }
  for (; left > 0; --left) {
    std::function<void()> call;
    {
      std::lock_guard lock(FMutex);
      if (FQueue.empty()) return;
      call = std::move(FQueue.front());
      FQueue.pop_front();
    }
    call();
    {
      std::lock_guard lock(FMutex);
      ++FMadeCalls;
    }
    FDelivered.notify_all();
    if (std::chrono::steady_clock::now() >= until) break;
  }
  std::lock_guard lock(FMutex);
  if (!FQueue.empty()) Wake();
}

// Notifications that carry all the window needs are posted; those whose
// handling reads the controller, or that answer, are waited for.

void TWorkerFrontEnd::RunStarted(bool picturePath) {
  if (OnWindowThread()) return FWindow.RunStarted(picturePath);
  Post([this, picturePath] { FWindow.RunStarted(picturePath); });
}

void TWorkerFrontEnd::RunEnded() {
  if (OnWindowThread()) return FWindow.RunEnded();
  Call([this] { FWindow.RunEnded(); });
}

void TWorkerFrontEnd::StatisticsCleared() {
  if (OnWindowThread()) return FWindow.StatisticsCleared();
  Post([this] { FWindow.StatisticsCleared(); });
}

void TWorkerFrontEnd::StatisticsLine(const std::string& text) {
  if (OnWindowThread()) return FWindow.StatisticsLine(text);
  Post([this, text] { FWindow.StatisticsLine(text); });
}

void TWorkerFrontEnd::CaptionChanged(const std::string& text) {
  if (OnWindowThread()) return FWindow.CaptionChanged(text);
  Post([this, text] { FWindow.CaptionChanged(text); });
}

void TWorkerFrontEnd::TitleChanged(const std::string& text) {
  if (OnWindowThread()) return FWindow.TitleChanged(text);
  Post([this, text] { FWindow.TitleChanged(text); });
}

void TWorkerFrontEnd::ProgressShown(const std::string& text, int percent) {
  if (OnWindowThread()) return FWindow.ProgressShown(text, percent);
  // Waited for: what the window shows is where the run is, so a Stop given
  // at a progress report ends the run within the block after it.
  Call([this, &text, percent] { FWindow.ProgressShown(text, percent); });
}

void TWorkerFrontEnd::ProgressHidden() {
  if (OnWindowThread()) return FWindow.ProgressHidden();
  Post([this] { FWindow.ProgressHidden(); });
}

void TWorkerFrontEnd::PostProcessStarted() {
  if (OnWindowThread()) return FWindow.PostProcessStarted();
  Post([this] { FWindow.PostProcessStarted(); });
}

void TWorkerFrontEnd::PostProcessEnded() {
  if (OnWindowThread()) return FWindow.PostProcessEnded();
  Call([this] { FWindow.PostProcessEnded(); });
}

void TWorkerFrontEnd::ResultsChanged() {
  if (OnWindowThread()) return FWindow.ResultsChanged();
  Call([this] { FWindow.ResultsChanged(); });
}

void TWorkerFrontEnd::ShowMessage(const std::string& text, const std::string& caption) {
  if (OnWindowThread()) return FWindow.ShowMessage(text, caption);
  Call([this, &text, &caption] { FWindow.ShowMessage(text, caption); });
}

TAskAnswer TWorkerFrontEnd::Ask(const std::string& title, const std::string& text,
                                TAskButtons buttons, TAskAnswer defaultButton) {
  if (OnWindowThread()) return FWindow.Ask(title, text, buttons, defaultButton);
  TAskAnswer answer = defaultButton;
  Call([&] { answer = FWindow.Ask(title, text, buttons, defaultButton); });
  return answer;
}

void TWorkerFrontEnd::IntroductionChanged(const std::string& text) {
  if (OnWindowThread()) return FWindow.IntroductionChanged(text);
  Post([this, text] { FWindow.IntroductionChanged(text); });
}

void TWorkerFrontEnd::OverlayChanged() {
  if (OnWindowThread()) return FWindow.OverlayChanged();
  Call([this] { FWindow.OverlayChanged(); });
}

void TWorkerFrontEnd::DiagnosticsChanged() {
  if (OnWindowThread()) return FWindow.DiagnosticsChanged();
  Call([this] { FWindow.DiagnosticsChanged(); });
}

void TWorkerFrontEnd::RowsDecoded(const TDecodedRows& rows) {
  if (OnWindowThread()) return FWindow.RowsDecoded(rows);
  Post([this, rows] { FWindow.RowsDecoded(rows); });
}

void TWorkerFrontEnd::ProcessPendingEvents() {
  // The window's thread turns its own event loop all along.
  if (OnWindowThread()) FWindow.ProcessPendingEvents();
}
