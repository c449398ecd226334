#pragma once

// A main window over its own settings store and data folder, and a watcher
// that answers the modal message boxes and file dialogs the window opens,
// recording each question.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "controller/ControllerFixture.h"
#include "ui/MainForm.h"
#include "ui/PictureView.h"

namespace uitest {

// How long a test waits for a whole decode in the window: a few seconds
// here, far longer under the thread checker, whose instrumented window and
// controller code ran a batch decode past 20 s on an idle machine.
#if defined(__SANITIZE_THREAD__)
constexpr int DecodeWaitMs = 300000;
#else
constexpr int DecodeWaitMs = 20000;
#endif

struct TModal {
  QString title;
  QString text;
};

class TModalWatcher {
public:
  // What to do with the next modal window; without one, message boxes are
  // closed with their escape button (No, Cancel) and dialogs rejected.
  using THandler = std::function<void(QWidget*)>;
  std::deque<THandler> handlers;
  std::vector<TModal> seen;

  TModalWatcher() {
    FTimer.setInterval(2);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Check(); });
    FTimer.start();
  }

  // Convenience handlers.
  static THandler Answer(QMessageBox::StandardButton button) {
    return [button](QWidget* w) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) box->button(button)->click();
    };
  }
  static THandler Choose(const QString& path) {
    return [path](QWidget* w) {
      if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
      }
    };
  }
  std::vector<QString> Titles() const {
    std::vector<QString> titles;
    for (const TModal& m : seen) titles.push_back(m.title);
    return titles;
  }

private:
  void Check() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == FLast) return;
    FLast = modal;
    TModal record{modal->windowTitle(), {}};
    if (auto* box = qobject_cast<QMessageBox*>(modal)) record.text = box->text();
    seen.push_back(record);
    THandler handler;
    if (!handlers.empty()) {
      handler = handlers.front();
      handlers.pop_front();
    }
    if (handler) {
      handler(modal);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->escapeButton() ? box->escapeButton()->click() : box->reject();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    }
    // The same address may come back for the next box.
    QTimer::singleShot(0, &FTimer, [this] { FLast = nullptr; });
  }

  QTimer FTimer;
  QWidget* FLast = nullptr;
};

struct TWindowFixture {
  testsupport::TempDir dir;
  TSettingsStore store{dir / "settings.json"};
  TModalWatcher modals;
  std::unique_ptr<TFormMain> form;

  explicit TWindowFixture(std::vector<std::string> args = {}) { Start(std::move(args)); }
  ~TWindowFixture() { form.reset(); }

  void Start(std::vector<std::string> args = {}) {
    form.reset();
    form = std::make_unique<TFormMain>(store, TControllerPaths{"/opt/orbitview/Orbitview", dir / "data", {}},
                                       ParseCommandLine(args));
    form->show();
  }
  TProcessingController& controller() { return form->Controller(); }

  // Waits until the command running on the worker (and any command its end
  // started) has ended; false when it is still running after the time given.
  bool Idle(int ms = 60000) {
    const bool idle = QTest::qWaitFor([this] { return !form->Busy(); }, ms);
    EXPECT_TRUE(idle) << "a command still runs after " << ms << " ms";
    return idle;
  }
  // A menu item chosen, and its command run to its end.
  void Trigger(const char* name) {
    Action(name)->trigger();
    Idle();
  }
  // A control clicked, and its command run to its end.
  void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
    Idle();
  }
  void Click(const char* name) { Click(Widget<QWidget>(name)); }

  // Results are saved here rather than beside the recordings.
  std::filesystem::path UseOutputFolder() {
    const auto out = dir / "out";
    std::filesystem::create_directories(out);
    controller().Settings().ImageFolder.SetValue(out.string() + "/");
    return out;
  }

  QAction* Action(const char* name) const {
    auto* action = form->findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  template <class T>
  T* Widget(const char* name) const {
    auto* widget = form->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // How often post-processing has run since start.
  int PostProcessRuns() const {
    int runs = 0;
    for (const std::string& line : form->Controller().Statistics())
      runs += line.rfind("Video post-processing time", 0) == 0;
    return runs;
  }
};

// The shown picture's pixels, to compare before and after a command.
inline QImage ShownImage(TFormMain& form) {
  const TExtBitmap* shown = form.ShownPicture();
  return shown ? form.PictureView().Picture().copy() : QImage();
}

}  // namespace uitest
