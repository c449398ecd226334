#include "ui/WindowProgram.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "files/StopSignals.h"
#include "ui/MainForm.h"

bool WindowAvailable(const std::string& asked) {
  std::string platform = asked;
  if (const char* env = std::getenv("QT_QPA_PLATFORM"); env && platform.empty()) platform = env;
  if (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0) return false;
  if (platform.empty() || platform.rfind("xcb", 0) == 0 || platform.rfind("wayland", 0) == 0) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
  }
  return true;  // another platform asked for by name
}

int RunMainWindow(int& argc, char** argv, const TCommandLine& line,
                  const TRunOptionsEdits& longOptions, TControllerPaths paths) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Orbitview");
  TSettingsStore store(TSettingsStore::DefaultFile());
  const bool loaded = store.Load();
  int exitCode = 0;
  {
    TFormMain form(store, std::move(paths), line, longOptions);
    if (!loaded) form.ShowMessage(store.LoadProblem(), "Orbitview");
    form.show();
    // A stop signal (SIGINT, SIGTERM) closes the window: the run stops at
    // its next block and nothing more is written.
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [&application] {
      if (StopSignal()) application.exit(StopExitCode());
    });
    stopWatch.start(100);
    application.exec();
    exitCode = form.ExitCode();
  }
  if (StopSignal()) return StopExitCode();
  if (!store.Flush())
    QMessageBox::warning(nullptr, "Orbitview", QString::fromStdString(store.FlushProblem()));
  return exitCode;
}
