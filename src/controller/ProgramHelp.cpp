/*
 * Builds the texts that the program prints about itself: the help, and the version with its
 * libraries. The help is fixed prose followed by two parts fetched from elsewhere, the long
 * options and the exit codes, so those two follow their definitions while the prose must be edited
 * by hand. VersionText formats a list of name and version pairs such as LibraryVersions returns;
 * the two do not call each other, and the caller joins them.
 */
#include "controller/ProgramHelp.h"

#include <cstdio>

#include <jpeglib.h>
#include <nlohmann/json.hpp>
#include <png.h>
#include <sndfile.h>
#include <soxr.h>
#include <string_view>

#include "OrbitviewVersion.h"
#include "controller/ExitCodes.h"
#include "controller/ProgramOptions.h"

std::string ProgramHelp() {
  // Adjacent literals join into one string, so a line without its own \n would run into the next.
  // The limits and defaults named here, such as 8000 to 192000 Hz or 24 hours, are plain text: a
  // change to them in the code does not reach the help by itself.
  std::string text =
      "Usage: orbitview [OPTION...] SOURCE [N|S]\n"
      "       orbitview [OPTION...] SOURCE OUTPUT [LETTERS...]\n"
      "       orbitview --passes --tle FILE --station LAT,LON[,HEIGHT] [--from TIME] [--hours N]\n"
      "       orbitview --archive SRC --output-dir OUT [--jobs N] [--time-limit S]\n"
      "       orbitview --archive-index OUT\n"
      "\n"
      "Decodes a weather-satellite recording of at least 30 s into pictures: a\n"
      "wave (any sample format), FLAC, Ogg Vorbis/Opus or MP3 file at any rate\n"
      "from 8000 to 192000 Hz, mono or stereo, converted to 11025 Hz; clipped\n"
      "carrier peaks are rebuilt, its level is brought to the format's\n"
      "recommended one and a recorder clock off nominal is measured and\n"
      "corrected (see --no-convert, --no-level, --no-clock). The format is\n"
      "recognised by its sync tones and, where they do not tell, by the line\n"
      "layout over the whole recording (see --specified-recognition);\n"
      "--satellite-format NAME decodes the recording as NAME instead.\n"
      "\n"
      "With SOURCE alone (optionally N or S for a northbound or southbound pass)\n"
      "the recording is decoded and nothing is saved. With an OUTPUT name the\n"
      "batch mode decodes it and saves every result picture: OUTPUT ending in\n"
      "\".\" takes the extension of the output format (JPEG unless changed);\n"
      "NOAA passes add OUTPUT-a, -b and -c channel and false-colour pictures,\n"
      "and OUTPUT-ovl, the main picture with the overlay, when there is one\n"
      "(the tracker's files, or one predicted from --tle).\n"
      "\n"
      "Batch option LETTERS (any case): N north (the default), S south, I large\n"
      "image, K keep open,\n"
      "H equalise histogram, W geostationary, B input filter, 2B channel\n"
      "pictures as BMP, 2LB luminance from IR, 2F keep noisy lines, 2HLS second\n"
      "colour map, C0/C1/C2 sharpening, F<Hz> assumed sampling rate\n"
      "(10925 .. 11125), G<gamma> (0.2 .. 5.0), MNOAA12/14/15 sensor model.\n"
      "A batch run takes the pass as northbound unless S is given: the NOAA\n"
      "channel and false-colour pictures are then turned by 180 degrees (north\n"
      "up), while the main picture stays as received.\n"
      "\n"
      "--archive decodes every recording below SRC, N at a time (default: one\n"
      "per processor), each by a run of its own stopped after S seconds,\n"
      "into OUT under its relative path: the pictures, the --report JSON, a\n"
      "page and a thumbnail; OUT/index.json lists every recording and\n"
      "OUT/index.html shows the passes as a gallery. Run again, it decodes only\n"
      "what is not done. --archive-index rebuilds the index from the reports in\n"
      "OUT alone (after one 'orbitview --report' per file by a job runner).\n"
      "\n"
      "The window opens when a display is there (DISPLAY or WAYLAND_DISPLAY is\n"
      "set), also without arguments; a batch run then shows its progress and\n"
      "pictures in it. Without a display, or with -platform offscreen, the\n"
      "command line runs headless: progress on standard error, statistics on\n"
      "standard output, questions answered with their default.\n"
      "\n"
      "With --passes nothing is decoded: the coming passes over the station of\n"
      "every satellite in the element set file FILE are listed (AOS, LOS,\n"
      "maximum elevation, northbound or southbound), for N hours (24 unless\n"
      "given) from TIME (now unless given). The station is in degrees north and\n"
      "east (negative south and west), its height in metres.\n"
      "\n"
      "Options:\n";
  // Must directly follow the "Options:" heading that ends the prose.
  text += LongOptionsHelp();
  text += "\nExit status:\n";
  // Codes are listed in the order ExitCodeTexts gives them; nothing is sorted here.
  for (const TExitCodeText& exit : ExitCodeTexts()) {
    // Sixteen bytes hold even the longest int: four spaces, eleven characters and the closing
    // null. Code 3 gives "  3  ", and a code of two digits moves its meaning one column to the
    // right.
    char line[16];
    // The cast gives %d the int it requires, whatever type the code has.
    std::snprintf(line, sizeof line, "  %d  ", int(exit.Code));
    text += line;
    // Appended directly rather than through the small buffer, so a long meaning is not cut.
    text += exit.Meaning;
    text += "\n";
  }
  return text;
}

namespace {

// libsndfile and libsoxr name themselves in their version texts ("libsoxr-0.1.3").
std::string WithoutNamePrefix(const char* version, std::string_view prefix) {
  // A null version becomes an empty text, because a string_view must not be built from a null
  // pointer.
  std::string_view text = version ? version : "";
  // Removes the prefix at the start alone: "libsoxr-0.1.3" becomes "0.1.3", while a text without
  // it is returned whole. substr stops at the end of a text shorter than the prefix, so that case
  // needs no check.
  if (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
  return std::string(text);
}

}  // namespace

// The versions have two origins. Those of libjpeg and nlohmann_json come from the headers the
// program was built with; those of libpng, libsndfile and libsoxr are asked from the libraries at
// run time, so after a library is replaced they can differ from the build's.
std::vector<std::pair<std::string, std::string>> LibraryVersions() {
  char jpeg[32];
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
  // The number holds three decimal digits each for minor and patch: 1002003 gives 1002003 /
  // 1000000 = 1, 1002 % 1000 = 2 and 1002003 % 1000 = 3, shown as "turbo 1.2.3".
  std::snprintf(jpeg, sizeof jpeg, "turbo %d.%d.%d (API %d)", LIBJPEG_TURBO_VERSION_NUMBER / 1000000,
                LIBJPEG_TURBO_VERSION_NUMBER / 1000 % 1000, LIBJPEG_TURBO_VERSION_NUMBER % 1000,
                JPEG_LIB_VERSION);
#else
  // Without the turbo macro the header's API level is shown alone.
  std::snprintf(jpeg, sizeof jpeg, "API %d", JPEG_LIB_VERSION);
#endif
  char json[32];
  std::snprintf(json, sizeof json, "%d.%d.%d", NLOHMANN_JSON_VERSION_MAJOR,
                NLOHMANN_JSON_VERSION_MINOR, NLOHMANN_JSON_VERSION_PATCH);
  // The local buffers are copied into strings before the function returns. libpng ignores the null
  // argument, so no read or write structure has to be created for the question.
  return {{"libpng", png_get_libpng_ver(nullptr)}, {"libjpeg", jpeg}, {"nlohmann_json", json},
          {"libsndfile", WithoutNamePrefix(sf_version_string(), "libsndfile-")},
          {"libsoxr", WithoutNamePrefix(soxr_version(), "libsoxr-")}};
}

// Libraries keep the order of the list, one indented line for each, as in "  libsoxr 0.1.3"; an
// empty list leaves the program's own line.
std::string VersionText(const std::vector<std::pair<std::string, std::string>>& libraries) {
  std::string text = std::string("orbitview ") + ORBITVIEW_VERSION + "\n";
  for (const auto& [name, version] : libraries) text += "  " + name + " " + version + "\n";
  return text;
}
