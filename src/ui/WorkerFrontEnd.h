#pragma once

// The window's front end as the controller sees it while the window runs the
// controller's commands on a worker thread, so that the window keeps turning
// its event loop (repainting, Stop, Esc) through a long decode.
//
// A notification made on the window's thread goes straight to the window. One
// made on the worker is queued and handed to the window on its own thread.
// Where the window's handling reads the controller (the results, the
// diagnostics, the settings at the end of a run) or returns an answer (a
// question, a message box), the worker also waits until the window has
// handled it: the window then reads nothing that the worker is writing.
//
// The queue is a plain mutex-guarded list, so every hand-over of data between
// the threads is a lock that the thread checkers see; the worker only wakes
// the window's thread to empty it.

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "controller/FrontEnd.h"

class TWorkerFrontEnd : public QObject, public TFrontEnd {
  Q_OBJECT

public:
  // The longest the window's thread spends on queued calls before its event
  // loop turns again (ms): a tenth of the 100 ms a user notices.
  static constexpr int DeliverySliceMs = 10;

  explicit TWorkerFrontEnd(TFrontEnd& window);
  ~TWorkerFrontEnd() override;

  // Runs job on a worker thread; finished then runs on the window's thread,
  // after every notification of the job has been handled. False (and nothing
  // runs) while another job is in progress. Window thread only.
  bool Start(std::function<void()> job, std::function<void()> finished = {});
  // A job is in progress (window thread only).
  bool Busy() const { return FBusy; }
  // The window is going away: notifications still to come are dropped, a
  // question waiting is answered with its default button, and the worker is
  // joined. The caller has asked the job to stop first.
  void Shutdown();

  // TFrontEnd.
  void RunStarted(bool picturePath) override;
  void RunEnded() override;
  void StatisticsCleared() override;
  void StatisticsLine(const std::string& text) override;
  void CaptionChanged(const std::string& text) override;
  void TitleChanged(const std::string& text) override;
  void ProgressShown(const std::string& text, int percent) override;
  void ProgressHidden() override;
  void PostProcessStarted() override;
  void PostProcessEnded() override;
  void ResultsChanged() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  TAskAnswer Ask(const std::string& title, const std::string& text, TAskButtons buttons,
                 TAskAnswer defaultButton) override;
  void IntroductionChanged(const std::string& text) override;
  void OverlayChanged() override;
  void DiagnosticsChanged() override;
  void RowsDecoded(const TDecodedRows& rows) override;
  void ProcessPendingEvents() override;

private:
  bool OnWindowThread() const { return std::this_thread::get_id() == FWindowThread; }
  // A call for the window's thread; the worker goes on at once.
  void Post(std::function<void()> call);
  // A call for the window's thread that the worker waits for; false when the
  // window went away first and the call was dropped.
  bool Call(std::function<void()> call);
  // Window thread: makes the queued calls in order.
  Q_INVOKABLE void Deliver();
  // Worker: the window's thread is to look at the queue.
  void Wake();
  void JobEnded();

  TFrontEnd& FWindow;
  const std::thread::id FWindowThread;

  std::mutex FMutex;
  std::condition_variable FDelivered;
  std::deque<std::function<void()>> FQueue;  // guarded by FMutex
  uint64_t FQueuedCalls = 0;                 // guarded: calls ever queued
  uint64_t FMadeCalls = 0;                   // guarded: calls made or dropped
  bool FClosing = false;                     // guarded

  // Window thread only.
  std::thread FWorker;
  std::function<void()> FFinished;
  bool FBusy = false;
};
