/*
 * Turns the argument list into a Command, in one pass over the words followed by checks that need
 * the whole line. Two tables map option names to small closures, one for options with a value and
 * one for bare flags, and the closures write straight into the Command being built. The pass only
 * splits words and picks the table entry; the closures convert the text through the parsers here.
 * Every refusal is thrown as a SynthError, so a Command is returned only when the line was
 * accepted. The help text is a separate literal that nothing ties to the tables.
 */
#include "CommandLine.h"

#include "orbit/RecordingTime.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace synth {
namespace {

// Accepts the text only if strtod consumes it to the end, so "12x" stops at the x and is refused,
// and "abc" stops at its first letter. The finite test is needed because strtod also reads "inf"
// and "nan" as numbers.
double ParseDouble(const std::string& option, const std::string& text) {
  // strtod sets errno on a range error but does not clear it on success, so a leftover ERANGE
  // would otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Empty text needs its own test: strtod leaves end at the terminator there, which looks like a
  // number read in full.
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    throw SynthError("--" + option + " needs a number, not '" + text + "'");
  return v;
}

// Works as ParseDouble does, with the base fixed at 10: "010" is ten, while "0x10" stops at the x
// and "1.5" at the point, and both are refused. Values beyond long long come back with ERANGE.
long long ParseInteger(const std::string& option, const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE)
    throw SynthError("--" + option + " needs a whole number, not '" + text + "'");
  return v;
}

// Narrows to int after a range test of one thousand million either way, both ends included, so the
// cast cannot change the value where int has 32 bits. For example 3000000000 passes ParseInteger
// and is refused here. Tighter limits for each option are not applied at this point.
int ParseInt(const std::string& option, const std::string& text) {
  const long long v = ParseInteger(option, text);
  if (v < -1000000000LL || v > 1000000000LL) throw SynthError("--" + option + " " + text + " is out of range");
  return static_cast<int>(v);
}

// Looks the text up by exact, case-sensitive match. T has to be named at the call, because it
// cannot be deduced from a braced list of choices.
template <class T>
T Choose(const std::string& option, const std::string& text, const std::map<std::string, T>& choices) {
  auto it = choices.find(text);
  if (it != choices.end()) return it->second;
  std::string names;
  // The names come out in the map's sorted order, not the order written at the call: for the scene
  // option the message ends "(choose chart, default)".
  for (const auto& [name, value] : choices) names += (names.empty() ? "" : ", ") + name;
  throw SynthError("unknown " + option + " '" + text + "' (choose " + names + ")");
}

}  // namespace

// The closures in both tables hold references to locals of this function, so they must not outlive
// the call. Values are converted as they are met, so a malformed value is reported before a
// missing format or output file.
Command ParseCommandLine(const std::vector<std::string>& args) {
  Command cmd;
  Options& o = cmd.Options;
  // Set by the format setter, so that the check after the loop can tell a format that was asked
  // for from whatever value the field starts with.
  bool formatGiven = false;
  std::vector<std::string> positional;

  using Setter = std::function<void(const std::string& value)>;
  // Options that take a value. Most setters assign, so when an option is repeated the last one
  // wins; the picture setter appends instead, which keeps two files in the order given. A new
  // entry here also needs its line in UsageText.
  const std::map<std::string, Setter> withValue = {
      {"format", [&](const std::string& v) {
         // The result is tested before it is dereferenced, and formatGiven is set only once a name
         // has been recognised.
         const auto f = ParseFormat(v);
         if (!f) throw SynthError("unknown format '" + v +
                                  "' (choose noaa, meteor, resurs, okean, sich, okeano, meteosat, wefax)");
         o.Format = *f;
         formatGiven = true;
       }},
      {"seconds", [&](const std::string& v) { o.Seconds = ParseDouble("seconds", v); }},
      {"seed", [&](const std::string& v) {
         // strtoull accepts a minus sign and wraps the result, so "-1" would become
         // 18446744073709551615 without this test. The empty test comes first and also covers
         // "--seed=".
         if (v.empty() || v[0] == '-') throw SynthError("--seed needs a whole number 0 or above, not '" + v + "'");
         errno = 0;
         char* end = nullptr;
         // Read as unsigned rather than through ParseInteger, whose signed range would refuse the
         // upper half of the 64-bit seeds.
         o.Seed = std::strtoull(v.c_str(), &end, 10);
         if (*end != '\0' || errno == ERANGE)
           throw SynthError("--seed needs a whole number 0 or above, not '" + v + "'");
       }},
      {"rate", [&](const std::string& v) { o.HeaderRate = ParseInt("rate", v); }},
      {"true-rate", [&](const std::string& v) { o.TrueRate = ParseDouble("true-rate", v); }},
      {"channels", [&](const std::string& v) { o.Channels = ParseInt("channels", v); }},
      {"bits", [&](const std::string& v) { o.Bits = ParseInt("bits", v); }},
      {"level", [&](const std::string& v) { o.LevelDb = ParseDouble("level", v); }},
      {"depth", [&](const std::string& v) { o.ModulationDepth = ParseDouble("depth", v); }},
      {"carrier", [&](const std::string& v) { o.CarrierHz = ParseDouble("carrier", v); }},
      {"contrast", [&](const std::string& v) { o.Contrast = ParseDouble("contrast", v); }},
      {"start-phase", [&](const std::string& v) { o.StartPhase = ParseDouble("start-phase", v); }},
      {"snr", [&](const std::string& v) { o.Impair.SnrDb = ParseDouble("snr", v); }},
      {"fm-cnr", [&](const std::string& v) { o.Impair.FmCnrDb = ParseDouble("fm-cnr", v); }},
      {"fading", [&](const std::string& v) { o.Impair.FadingDb = ParseDouble("fading", v); }},
      {"ramp", [&](const std::string& v) { o.Impair.RampSeconds = ParseDouble("ramp", v); }},
      {"ramp-from", [&](const std::string& v) { o.Impair.RampFromDb = ParseDouble("ramp-from", v); }},
      {"doppler", [&](const std::string& v) { o.Impair.DopplerHz = ParseDouble("doppler", v); }},
      {"wobble", [&](const std::string& v) { o.Impair.WobblePercent = ParseDouble("wobble", v); }},
      {"wobble-hz", [&](const std::string& v) { o.Impair.WobbleHz = ParseDouble("wobble-hz", v); }},
      {"channel-a", [&](const std::string& v) {
         // The first argument is only wording for the error message, which reads "unknown
         // channel-A content 'x'", so it need not equal the option's name.
         o.ChannelA = Choose<ChannelAContent>("channel-A content", v,
                                              {{"visible", ChannelAContent::Visible},
                                               {"infrared", ChannelAContent::Infrared37},
                                               {"visible-infrared", ChannelAContent::VisibleThenInfrared},
                                               {"infrared-visible", ChannelAContent::InfraredThenVisible}});
       }},
      {"switch-line", [&](const std::string& v) { o.SwitchLine = ParseInt("switch-line", v); }},
      {"sensor", [&](const std::string& v) {
         o.Sensor = Choose<SensorModel>("sensor", v,
                                        {{"noaa12", SensorModel::Noaa12},
                                         {"noaa14", SensorModel::Noaa14},
                                         {"noaa15", SensorModel::Noaa15}});
       }},
      {"frame-line", [&](const std::string& v) { o.FrameLine = ParseInt("frame-line", v); }},
      {"marker-line", [&](const std::string& v) { o.MarkerLine = ParseInt("marker-line", v); }},
      {"picture", [&](const std::string& v) { o.PictureFiles.emplace_back(v); }},
      {"scene", [&](const std::string& v) {
         o.Scene = Choose<BuiltInScene>("scene", v, {{"default", BuiltInScene::Default},
                                                     {"chart", BuiltInScene::Chart}});
       }},
      {"header", [&](const std::string& v) { o.MeteosatHeader = v; }},
      {"overlay", [&](const std::string& v) { cmd.OverlayFolder = v; }},
      {"tle", [&](const std::string& v) { o.ElementsFile = v; }},
      {"satellite", [&](const std::string& v) { o.Satellite = v; }},
      {"start", [&](const std::string& v) {
         // The field is assigned before it is tested; that is harmless because the throw abandons
         // the whole Command. Left unset, it also tells the later --tle check that no start was
         // given.
         o.StartTime = ParseIsoTime(v);
         if (!o.StartTime) throw SynthError("--start needs an ISO 8601 time (2016-08-10T12:34:56Z), not '" + v + "'");
       }},
      {"map", [&](const std::string& v) { o.MapFile = v; }},
  };
  // Options without a value. The stereo flag writes the same field as the channels option, so
  // whichever stands later on the line decides.
  const std::map<std::string, std::function<void()>> flags = {
      {"stereo", [&] { o.Channels = 2; }},
      {"float", [&] {
         o.FloatSamples = true;
         // Raises the size to 32 but never lowers it, so "--bits 64 --float" keeps 64. In the
         // other order, "--float --bits 64", the bits setter simply overwrites the 32.
         if (o.Bits < 32) o.Bits = 32;
       }},
      {"extensible", [&] { o.Extensible = true; }},
      {"pass", [&] { o.Impair.Pass = true; }},
      {"hard-steps", [&] { o.HardSteps = true; }},
      {"explain", [&] { cmd.Explain = true; }},
      {"help", [&] { cmd.Help = true; }},
      {"version", [&] { cmd.Version = true; }},
  };

  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Everything after a bare "--" is positional, as is a word that does not begin with two
    // dashes.
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      // A single dash followed by more text is refused rather than taken for a file name, so "-x"
      // is an error. A lone "-" has length 1 and passes as a positional word; a name that begins
      // with a dash can be given after "--".
      if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
        throw SynthError("unknown option '" + arg + "' (options are long: --name)");
      positional.push_back(arg);
      continue;
    }
    // Only the first bare "--" gets here; a second one is already positional through optionsEnded.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Splits at the first equals sign, so a value may contain more of them: "--header=a=b" gives
    // the value "a=b". For "--rate=8000" the sign is at index 6 and the name is the 4 characters
    // from index 2.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (auto f = flags.find(name); f != flags.end()) {
      // Also refuses an empty value, as in "--float=", since the test is for the sign and not for
      // what follows it.
      if (equals != std::string::npos) throw SynthError("--" + name + " takes no value");
      f->second();
      continue;
    }
    auto s = withValue.find(name);
    if (s == withValue.end()) throw SynthError("unknown option '--" + name + "'");
    if (equals != std::string::npos) {
      // The value may be empty here, as in "--rate="; the setter decides whether that is
      // acceptable, and the number parsers refuse it.
      s->second(arg.substr(equals + 1));
    } else {
      if (i + 1 >= args.size()) throw SynthError("--" + name + " needs a value");
      // The next word is taken as the value whatever it looks like, which is what lets "--level
      // -3" work. The increment keeps the loop from reading that word again as an option or a file
      // name.
      s->second(args[++i]);
    }
  }
  // Must come before the checks below, so that "--help" works without a format or an output file.
  // The loop has already finished, so an unknown option beside it is still an error.
  if (cmd.Help || cmd.Version) return cmd;
  if (!formatGiven) throw SynthError("no format given (--format noaa|meteor|resurs|okean|sich|okeano|meteosat|wefax)");
  if (positional.size() > 1) throw SynthError("more than one output file given");
  // Past this point an empty Output implies that --explain was given.
  if (positional.empty() && !cmd.Explain) throw SynthError("no output file given");
  if (!positional.empty()) cmd.Output = positional.front();
  // Rules that join several options wait until here, so the order of the options on the line does
  // not matter.
  if (!o.ElementsFile.empty() && o.Format != Format::Noaa) throw SynthError("--tle is for --format noaa");
  if (!o.ElementsFile.empty() && !o.StartTime) throw SynthError("--tle needs the recording's start: --start TIME");
  // Can fire only together with --explain, because a missing output file has otherwise been
  // refused above.
  if (!cmd.OverlayFolder.empty() && cmd.Output.empty())
    throw SynthError("--overlay names its files after the output file: give one");
  return cmd;
}

// The defaults and ranges quoted here are plain text, not read from Options, so a change to either
// has to be repeated by hand. The raw string ends at the first closing parenthesis directly
// followed by a double quote, so the text must not contain that pair.
std::string UsageText() {
  return R"(Usage: orbitview-synth --format FORMAT [options] OUTPUT.wav
       orbitview-synth --format FORMAT --explain [options] [OUTPUT.wav]

Writes the PCM wave recording a receiver's audio output gives for a pass of
the chosen format: the picture amplitude-modulated on a 2400 Hz carrier.
Without impairments the signal is clean, 11025 Hz, 16-bit mono, 120 s.

Formats: noaa, meteor, resurs, okean, sich, okeano, meteosat, wefax
(the line layouts are listed by --explain and described in docs/synth.md).

Recording:
  --seconds N          length of the file in seconds (1 .. 3600, default 120)
  --seed N             seed of noise, fading, wobble and carrier phase (default 1);
                       the same seed and options give the same bytes
  --rate HZ            sampling rate of the file, written in its header (default 11025)
  --true-rate HZ       rate the recorder really sampled at (default: the header's)
  --channels 1|2, --stereo   mono or stereo (the same signal on both)
  --bits 8|16|24|32    integer sample size (default 16); with --float 32 or 64
  --float              IEEE float samples (32-bit unless --bits 64 follows)
  --extensible         WAVE_FORMAT_EXTENSIBLE header (40-byte "fmt " chunk)
  --level DBFS         peak of the white carrier against full scale (default -3;
                       0 and above clip)
  --depth F            modulation depth: black carrier = (1 - F) x white (default 0.9)
  --carrier HZ         carrier frequency (default 2400)
  --start-phase F      where in a line the recording starts, 0 <= F < 1 (default 0)
  --hard-steps         no video filter: each sample carries the mean level over
                       its own period (by default each word is held, then
                       low-passed flat to 1.9 kHz with nothing above 2.4 kHz,
                       as the transmitter sends it)

Impairments (seeded):
  --snr DB             white noise: 10 log10(white carrier power / noise power),
                       noise over the whole band 0 .. Fs/2
  --fm-cnr DB          through an FM receiver: the audio modulates a carrier
                       (17 kHz peak deviation), noise for this carrier to noise
                       ratio in a 40 kHz IF, discriminator, 4.8 kHz audio
                       low-pass; with --pass, --ramp or --fading the CNR
                       follows them
  --fading DB          slow fading between 0 and -DB dB
  --pass               the signal rises out of the noise and sinks back (sin^2);
                       give --snr for the noise (default 30 dB at the peak)
  --ramp SECONDS       horizon ramps: over the first SECONDS the SNR (with
                       --fm-cnr the CNR) rises linearly in dB from --ramp-from
                       to its plateau (--snr, default 30 dB; or --fm-cnr), and
                       over the last SECONDS it falls back; not with --pass
  --ramp-from DB       the ramps' level at the recording's ends (default -6)
  --doppler HZ         carrier sweeps from +HZ to -HZ over the recording
  --wobble PERCENT     tape speed wobble, peak deviation (0 .. 5)
  --wobble-hz HZ       rate of the main wobble component (default 0.8)

Pictures:
  --scene default|chart  the built-in scene, or a resolution chart: bars of
                       1, 2, 3, 4 and 8 words (elements), a frequency sweep,
                       edges at fractional positions, small text, a wedge
  --picture FILE       greyscale PNG instead of the built-in test scene, resampled
                       to the picture area; for noaa give it twice (channel A,
                       then B), or once for both
  --contrast F         pull the picture towards mid-grey: 128 + (v - 128) x F,
                       0 <= F <= 1 (default 1; not for noaa)
  --header TEXT        meteosat: the 50-character header of the first line
  --overlay DIR        noaa: also write the pass tracker's overlay for the
                       recording into DIR (STEMovl.bmp: grid and the scene's
                       checkerboard edges as a coastline; STEMovl.txt: caption);
                       DIR and its missing parents are made first

NOAA APT:
  --tle FILE           a pass over the Earth: the pictures show land and sea from
                       the program's map along the pass predicted from the
                       satellite's two-line elements in FILE (needs --start);
                       --explain prints where words 0, 454 and 908 of the
                       first, middle and last line look
  --satellite NAME     the satellite in the --tle file (default: its first NOAA)
  --start TIME         UTC start of the recording, ISO 8601 (2016-08-10T12:34:56Z)
  --map FILE           the map file (default: the one shipped with the program)
  --channel-a visible|infrared|visible-infrared|infrared-visible
                       channel A: sensor 2, the 3.7 um sensor 3, or a switch
  --switch-line N      transmission line of the switch (default 0)
  --sensor noaa12|noaa14|noaa15   thermometer and thermal-channel constants
                       behind the stated temperatures (default noaa14)
  --frame-line N       line on which a telemetry frame (wedge 1) starts, 0 .. 127
  --marker-line N      line on which a minute marker starts, 0 .. 119

Other:
  --explain            print the layout and the ground truth (wedges, thermometer
                       counts, temperatures, line starts, header)
  --help, --version
)";
}

}  // namespace synth
