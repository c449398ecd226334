// Orbitview: decodes weather-satellite picture signals from wave recordings.
//
// Without a display (or with "-platform offscreen") the program runs its
// command line with the console front end: progress on standard error,
// statistics on standard output, questions answered with their default.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "OrbitviewVersion.h"
#include "controller/ConsoleFrontEnd.h"
#include "controller/ProcessingController.h"

namespace {

std::filesystem::path DataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "Orbitview";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "Orbitview";
  return std::filesystem::temp_directory_path() / "Orbitview";
}

std::string ProgramPath(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.string();
  return std::filesystem::absolute(argv0, ec).string();
}

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "Usage: orbitview SOURCE [N|S]\n"
               "       orbitview SOURCE OUTPUT [OPTION...]\n"
               "\n"
               "Decodes a weather-satellite recording (an 11025 Hz PCM wave file of at\n"
               "least 30 s) into pictures.\n"
               "\n"
               "With SOURCE alone (optionally N or S for a northbound or southbound pass)\n"
               "the recording is decoded and nothing is saved. With an OUTPUT name the\n"
               "batch mode decodes it and saves every result picture: OUTPUT ending in\n"
               "\".\" takes the extension of the output-format setting (JPEG unless\n"
               "changed); NOAA passes add OUTPUT-a, -b and -c channel and false-colour\n"
               "pictures. Exit code 0 when the pictures were produced and written.\n"
               "\n"
               "Batch options (letters, any case): S south, I large image, K keep open,\n"
               "H equalise histogram, W geostationary, B input filter, 2B channel\n"
               "pictures as BMP, 2LB luminance from IR, 2F keep noisy lines, 2HLS second\n"
               "colour map, C0/C1/C2 sharpening, F<Hz> assumed sampling rate\n"
               "(10925 .. 11125), G<gamma> (0.2 .. 5.0), MNOAA12/14/15 sensor model.\n"
               "\n"
               "  -platform offscreen   run without a window\n"
               "  --help                this text\n"
               "  --version             the program's version\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 && i + 1 < argc) {
      ++i;  // the window toolkit's platform choice; the console serves every one for now
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("orbitview %s\n", ORBITVIEW_VERSION);
      return 0;
    }
    args.emplace_back(argv[i]);
  }
  if (args.empty()) {
    PrintUsage(stderr);
    return 1;
  }

  TConsoleFrontEnd frontEnd;
  TSettingsStore store(TSettingsStore::DefaultFile());
  if (!store.Load()) frontEnd.ShowMessage(store.LoadProblem(), "Orbitview");
  int exitCode = 1;
  {
    TProcessingController controller(frontEnd, store,
                                     {ProgramPath(argv[0]), DataFolder(), {}});
    exitCode = controller.RunCommandLine(args);
  }
  if (!store.Flush()) frontEnd.ShowMessage(store.FlushProblem(), "Orbitview");
  return exitCode;
}
