/*
 * Finds out whether a window can be shown and, if so, runs it. ChooseWindow reads the platform and
 * display variables and probes each display that platform allows by connecting to its socket and
 * closing it again, so no X or Wayland data is exchanged. It may also unset a display variable,
 * which only helps if it runs before RunMainWindow creates the QApplication. KnownPlatforms and
 * UnknownPlatformProblem check a platform name against the plugin files on disk and need no
 * display.
 */
#include "ui/WindowProgram.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/StopSignals.h"
#include "ui/MainForm.h"
#include "ui/ProgramIcon.h"

namespace {

// A display server listening on a Unix socket: the abstract name X servers
// also bind (given with a leading '@'), or a path.
bool UnixSocketAnswers(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Refusing a name as long as sun_path keeps one zero byte after the copied text, which the path
  // form counts in its length.
  if (name.empty() || name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.c_str(), name.size());
  // An abstract name is delimited by this length alone, so a trailing zero would make it a
  // different name. "@/tmp/.X11-unix/X0" counts 18 bytes, with the '@' turned into the leading
  // zero.
  socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size());
  if (name[0] == '@') {
    address.sun_path[0] = '\0';
  } else {
    length += 1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  ::close(fd);
  return connected;
}

// An X server on a network display, answering within a second.
bool TcpDisplayAnswers(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool connected = false;
  // Addresses are tried in turn until one connects. The one-second wait applies to each address,
  // not to the whole loop, and the name lookup before it is not covered.
  for (addrinfo* a = found; a && !connected; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      connected = true;
    } else if (errno == EINPROGRESS) {
      // POLLOUT reports that the connect has ended, not that it succeeded, so SO_ERROR decides. A
      // timeout (0) or a failed poll (-1) counts as no answer.
      pollfd wait{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      connected = ::poll(&wait, 1, 1000) == 1 &&
                  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return connected;
}

// DISPLAY is [host]:number[.screen]; a local one is a Unix socket.
bool XDisplayAnswers(const std::string& display) {
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string host = display.substr(0, colon);
  // Without a screen part find returns npos and substr clips the huge count: ":0" gives "0", while
  // "host:10.0" gives "10".
  const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  // A display given as a socket path (some systems' launchers) is Qt's to try.
  if (!host.empty() && host[0] == '/') return true;
  if (host.empty() || host == "unix") {
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return UnixSocketAnswers("@" + socket) || UnixSocketAnswers(socket);
  }
  return TcpDisplayAnswers(host, 6000 + std::stoi(number));
}

// WAYLAND_DISPLAY is a socket name in XDG_RUNTIME_DIR, or a path.
bool WaylandDisplayAnswers(const std::string& display) {
  if (!display.empty() && display[0] == '/') return UnixSocketAnswers(display);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Without a runtime folder a bare socket name cannot be located, which counts as no answer.
  return runtime && *runtime && UnixSocketAnswers(std::string(runtime) + "/" + display);
}

// An unset variable and an empty one look the same to the callers.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> PlatformPluginFolders() {
  std::vector<std::string> folders;
  if (const std::string path = Environment("QT_QPA_PLATFORM_PLUGIN_PATH"); !path.empty())
    folders.push_back(path);
  folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
  return folders;
}

}  // namespace

std::vector<std::string> KnownPlatforms() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const std::string& folder : PlatformPluginFolders()) {
    // With ec given, a folder that cannot be opened yields an empty range instead of an exception
    // and simply adds no names.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      // The 7 taken off below is "libq" plus ".so": "libqoffscreen.so" has 16 characters, so 9 are
      // kept from position 4.
      const std::string file = entry.path().filename().string();
      // libqxcb.so -> xcb
      if (file.rfind("libq", 0) == 0 && file.size() > 7 && file.ends_with(".so"))
        names.push_back(file.substr(4, file.size() - 7));
    }
  }
  // unique drops only neighbouring duplicates, so the sort must come first; a plugin present in
  // both folders is then listed once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string UnknownPlatformProblem(const std::string& asked) {
  const std::string platform = asked.empty() ? Environment("QT_QPA_PLATFORM") : asked;
  if (platform.empty()) return {};
  const std::vector<std::string> known = KnownPlatforms();
  // Qt also takes a list ("wayland;xcb") and options ("offscreen:fontengine=...").
  const std::string name = platform.substr(0, platform.find_first_of(":;"));
  // If no plugins were found there is nothing to judge by, so no problem is reported. Of a list
  // such as "wayland;xcb" only the first name is checked.
  if (known.empty() || std::find(known.begin(), known.end(), name) != known.end()) return {};
  std::string list;
  for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
  return "unknown platform '" + name + "'; the known platforms are " + list;
}

TWindowChoice ChooseWindow(const std::string& asked) {
  std::string platform = asked.empty() ? Environment("QT_QPA_PLATFORM") : asked;
  if (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0) return {false, {}};
  // With no platform named, both kinds of display are candidates. These are prefix tests, so
  // "wayland;xcb" selects Wayland only.
  const bool x = platform.empty() || platform.rfind("xcb", 0) == 0;
  const bool wayland = platform.empty() || platform.rfind("wayland", 0) == 0;
  if (!x && !wayland) return {true, {}};  // another platform asked for by name
  const std::string display = Environment("DISPLAY");
  const std::string waylandDisplay = Environment("WAYLAND_DISPLAY");
  if (display.empty() && waylandDisplay.empty()) return {false, {}};
  // A display the platform rules out is not probed and counts as not answering. With "xcb" asked
  // for and X answering, WAYLAND_DISPLAY is therefore unset below whatever its compositor does.
  const bool xAnswers = x && !display.empty() && XDisplayAnswers(display);
  const bool waylandAnswers = wayland && !waylandDisplay.empty() && WaylandDisplayAnswers(waylandDisplay);
  // A display that does not answer is left out, so that Qt does not try it.
  if (!display.empty() && !xAnswers && waylandAnswers) ::unsetenv("DISPLAY");
  if (!waylandDisplay.empty() && !waylandAnswers && xAnswers) ::unsetenv("WAYLAND_DISPLAY");
  if (xAnswers || waylandAnswers) return {true, {}};
  std::string named;
  if (!display.empty()) named = "DISPLAY=" + display;
  if (!waylandDisplay.empty()) named += (named.empty() ? "" : ", ") + ("WAYLAND_DISPLAY=" + waylandDisplay);
  return {false, "No display could be reached (" + named + "): running without a window"};
}

int RunMainWindow(int& argc, char** argv, const TCommandLine& line,
                  const TRunOptionsEdits& longOptions, TControllerPaths paths) {
  // QApplication keeps a reference to argc, which is why this function takes it by reference: it
  // must outlive the application.
  QApplication application(argc, argv);
  QApplication::setApplicationName("Orbitview");
  QApplication::setWindowIcon(OrbitviewIcon());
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
    // The signal is polled from the event loop, so Qt is called on the window's thread and not
    // from a signal handler; a stop is noticed within about 100 ms.
    QObject::connect(&stopWatch, &QTimer::timeout, [&application] {
      if (StopSignal()) application.exit(StopExitCode());
    });
    stopWatch.start(100);
    application.exec();
    exitCode = form.ExitCode();
  }
  // A stop overrides the form's exit code and returns before the flush.
  if (StopSignal()) return StopExitCode();
  // The form was given the store and is destroyed by now, so the flush comes after its last use of
  // it. The application still exists, which the message box needs. A failed flush is shown but
  // leaves the exit code as it is.
  if (!store.Flush())
    QMessageBox::warning(nullptr, "Orbitview", QString::fromStdString(store.FlushProblem()));
  return exitCode;
}
