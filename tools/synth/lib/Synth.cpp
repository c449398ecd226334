/*
 * Checks a request and builds the recording together with its ground truth. Synthesize first
 * validates the options, then sets up the time base that relates sample positions to transmission
 * time, and from it finds which lines the recording touches. The layout made for those lines is
 * used twice, once to note the video as sent and once to modulate the samples, so truth and signal
 * come from the same source. The Truth methods let a test convert between channel B levels and
 * temperatures and fetch a row in sending order.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Layouts.h"
#include "LineRuns.h"
#include "Modulator.h"
#include "NoaaThermal.h"
#include "TimeBase.h"

namespace synth {
namespace {

// Past these a request is a mistake rather than a test recording.
constexpr double MaxSeconds = 3600;
// This limit can bite before MaxSeconds does: at 192000 Hz, 2^27 = 134217728 frames last about 699
// s.
constexpr int64_t MaxFrames = int64_t{1} << 27;
constexpr int MinRate = 1000, MaxRate = 192000;
constexpr double MaxRateDeviation = 0.1;  // true rate within 10 % of the header's
constexpr double MaxWobblePercent = 5;    // keeps the transmission time running forwards

// Default stream formatting keeps six significant digits, so 11025 prints in full but 134217729 as
// 1.34218e+08.
std::string Number(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// The allowed range is plain text, independent of the condition; when a limit changes, the wording
// at the call has to change with it.
void Require(bool ok, const std::string& what, double value, const std::string& allowed) {
  if (!ok) throw SynthError(what + " " + Number(value) + " is outside " + allowed);
}

// The order matters: the header rate is checked before the true rate is divided by it, and the
// true rate before the carrier is measured against it. NaN fails every comparison, so it is
// refused even where isfinite is not asked.
void Validate(const Options& o) {
  Require(std::isfinite(o.Seconds) && o.Seconds >= 1 && o.Seconds <= MaxSeconds, "duration (seconds)",
          o.Seconds, "1 .. 3600");
  Require(o.HeaderRate >= MinRate && o.HeaderRate <= MaxRate, "header sampling rate", o.HeaderRate,
          "1000 .. 192000 Hz");
  const double trueRate = o.TrueRate.value_or(o.HeaderRate);
  // A header rate of 11025 Hz allows true rates from about 9923 to 12127 Hz.
  Require(std::isfinite(trueRate) && std::fabs(trueRate / o.HeaderRate - 1) <= MaxRateDeviation,
          "true sampling rate", trueRate, "10 % of the header rate (" + Number(o.HeaderRate) + " Hz)");
  Require(o.Channels == 1 || o.Channels == 2, "channel count", o.Channels, "1 .. 2");
  if (o.FloatSamples)
    Require(o.Bits == 32 || o.Bits == 64, "bits per float sample", o.Bits, "{32, 64}");
  else
    Require(o.Bits == 8 || o.Bits == 16 || o.Bits == 24 || o.Bits == 32, "bits per sample", o.Bits,
            "{8, 16, 24, 32}");
  Require(std::isfinite(o.LevelDb) && o.LevelDb >= -80 && o.LevelDb <= 12, "level", o.LevelDb,
          "-80 .. +12 dBFS");
  Require(o.ModulationDepth > 0 && o.ModulationDepth <= 1, "modulation depth", o.ModulationDepth,
          "0 (excluded) .. 1");
  const Impairments& im = o.Impair;
  Require(std::isfinite(im.DopplerHz) && std::fabs(im.DopplerHz) <= 100, "Doppler shift", im.DopplerHz,
          "-100 .. 100 Hz");
  // The whole Doppler sweep has to fit, not just its middle: a 2400 Hz carrier with 100 Hz of
  // Doppler reaches 2500 Hz and needs a true rate of at least 5556 Hz.
  Require(std::isfinite(o.CarrierHz) && o.CarrierHz - std::fabs(im.DopplerHz) >= 100 &&
              o.CarrierHz + std::fabs(im.DopplerHz) <= 0.45 * trueRate,
          "carrier frequency", o.CarrierHz, "100 Hz .. 0.45 of the sampling rate, Doppler included");
  Require(o.Contrast >= 0 && o.Contrast <= 1, "picture contrast", o.Contrast, "0 .. 1");
  Require(o.StartPhase >= 0 && o.StartPhase < 1, "start phase", o.StartPhase, "0 .. 1 (excluded)");
  if (im.SnrDb) Require(std::isfinite(*im.SnrDb) && *im.SnrDb >= -30 && *im.SnrDb <= 150, "SNR",
                        *im.SnrDb, "-30 .. 150 dB");
  if (im.FmCnrDb) Require(std::isfinite(*im.FmCnrDb) && *im.FmCnrDb >= -10 && *im.FmCnrDb <= 60,
                          "FM carrier to noise ratio", *im.FmCnrDb, "-10 .. 60 dB");
  // Half the duration at most, so that the rising and the falling ramp cannot overlap.
  Require(std::isfinite(im.RampSeconds) && im.RampSeconds >= 0 && im.RampSeconds <= o.Seconds / 2,
          "ramp length (seconds)", im.RampSeconds, "0 .. half the duration");
  if (im.RampSeconds > 0) {
    if (im.Pass) throw SynthError("--pass and --ramp are two level profiles: give one of them");
    // The FM carrier to noise ratio takes precedence over the SNR, and 30 dB stands in when
    // neither is given. A start above this plateau would make the opening ramp fall.
    const double plateau = im.FmCnrDb.value_or(im.SnrDb.value_or(30));
    Require(std::isfinite(im.RampFromDb) && im.RampFromDb >= -30 && im.RampFromDb <= plateau,
            "ramp start level", im.RampFromDb, "-30 dB .. the plateau (" + Number(plateau) + " dB)");
  }
  Require(im.FadingDb >= 0 && im.FadingDb <= 60, "fading depth", im.FadingDb, "0 .. 60 dB");
  Require(im.WobblePercent >= 0 && im.WobblePercent <= MaxWobblePercent, "wobble", im.WobblePercent,
          "0 .. 5 %");
  Require(im.WobbleHz >= 0.01 && im.WobbleHz <= 50, "wobble rate", im.WobbleHz, "0.01 .. 50 Hz");
  Require(o.SwitchLine >= 0 && o.SwitchLine <= 1000000, "switch line", o.SwitchLine, "0 .. 1000000");
  Require(o.FrameLine >= 0 && o.FrameLine < 128, "telemetry frame line", o.FrameLine, "0 .. 127");
  Require(o.MarkerLine >= 0 && o.MarkerLine < 120, "minute marker line", o.MarkerLine, "0 .. 119");
  // Compared as a double, before Synthesize converts the same product to an integer.
  const double frames = std::round(o.Seconds * o.HeaderRate);
  Require(frames <= static_cast<double>(MaxFrames), "sample count", frames, "1 .. 2^27");
}

// Each line's runs as its layout builds them, equal neighbours merged, up
// to the line's end (a short layout padded with black, as modulated).
void RecordSentVideo(const LineLayout& layout, double lineSeconds, int lineCount, SentVideo& sent) {
  LineRuns runs;
  sent.First.assign(1, 0);
  for (int k = 0; k < lineCount; ++k) {
    runs.Clear();
    layout.BuildLine(k, runs);
    const size_t first = sent.End.size();
    auto append = [&](double end, double level) {
      // The size test stops a merge from reaching back into the previous line. Levels are compared
      // as floats because that is how they are stored.
      if (sent.End.size() > first && sent.Level.back() == float(level)) {
        sent.End.back() = float(end);
      } else {
        sent.End.push_back(float(end));
        sent.Level.push_back(float(level));
      }
    };
    double reached = 0;
    for (int i = 0; i < runs.Count() && reached < lineSeconds; ++i) {
      // With a line of 0.5 s, runs ending at 0.2, 0.3 and 0.4 s with levels 10, 10 and 200 are
      // stored as ends 0.3, 0.4, 0.5 and levels 10, 200, 0: the first two merge and black fills
      // the rest.
      const double end = std::min(runs.End(i), lineSeconds);
      // A run that does not advance past the previous end has no duration and is dropped.
      if (end <= reached) continue;
      append(end, runs.Level(i));
      reached = end;
    }
    if (reached < lineSeconds) append(lineSeconds, 0);
    sent.First.push_back(uint32_t(sent.End.size()));
  }
}

}  // namespace

const char* FormatName(Format format) {
  switch (format) {
    case Format::Noaa: return "noaa";
    case Format::Meteor: return "meteor";
    case Format::Resurs: return "resurs";
    case Format::Okean: return "okean";
    case Format::Sich: return "sich";
    case Format::OkeanO: return "okeano";
    case Format::Meteosat: return "meteosat";
    case Format::Wefax: return "wefax";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

std::optional<Format> ParseFormat(const std::string& name) {
  // Matching goes through FormatName, so the spellings live in one place, and case counts. A new
  // format has to join this list as well as the switch.
  for (Format f : {Format::Noaa, Format::Meteor, Format::Resurs, Format::Okean, Format::Sich,
                   Format::OkeanO, Format::Meteosat, Format::Wefax})
    if (name == FormatName(f)) return f;
  return std::nullopt;
}

// The response is linear in radiance, not in temperature, hence the detour through Planck's law.
double Truth::LevelOfKelvin(double kelvin) const {
  return Noaa.ResponseSlope * PlanckRadiance(Noaa.WaveNumber, kelvin) + Noaa.ResponseOffset;
}

// Needs a filled-in NOAA response: ResponseSlope is 0 by default and is the divisor here. A level
// that works out to a radiance of 0 or less gives 0 K.
double Truth::KelvinOfLevel(double level) const {
  return PlanckKelvin(Noaa.WaveNumber, (level - Noaa.ResponseOffset) / Noaa.ResponseSlope);
}

std::vector<uint8_t> Truth::SentRow(const LineTruth& line, bool channelB) const {
  const Image& picture = channelB ? PictureB : Picture;
  // Covers the -1 of a line without a picture, and also a channel B picture that was never set,
  // whose height is 0.
  if (line.PictureRow < 0 || line.PictureRow >= picture.Height) return {};
  std::vector<uint8_t> row(picture.Row(line.PictureRow), picture.Row(line.PictureRow) + picture.Width);
  // Reverses the copy, so the stored picture keeps its orientation: a row 10, 20, 30 is returned
  // as 30, 20, 10.
  if (line.Reversed) std::reverse(row.begin(), row.end());
  return row;
}

Recording Synthesize(const Options& options) {
  // Comes first because the divisions and integer conversions below rely on the checked ranges.
  Validate(options);
  Recording rec;
  rec.HeaderRate = options.HeaderRate;
  rec.Channels = options.Channels;
  rec.Bits = options.Bits;
  rec.FloatSamples = options.FloatSamples;
  rec.Extensible = options.Extensible;

  Truth& truth = rec.Truth;
  truth.Format = options.Format;
  truth.TrueRate = options.TrueRate.value_or(options.HeaderRate);
  truth.LinesPerSecond = LinesPerSecondOf(options.Format);
  truth.SamplesPerLine = truth.TrueRate / truth.LinesPerSecond;
  const double lineSeconds = 1 / truth.LinesPerSecond;
  // The file's length counts at the header's rate. 120 s at 11025 Hz are 1323000 frames, which at
  // a true rate of 11030 Hz span only about 119.95 s of transmission.
  const int64_t frames = static_cast<int64_t>(std::llround(options.Seconds * options.HeaderRate));

  const TimeBase time(truth.TrueRate, options.StartPhase * lineSeconds, options.Impair.WobblePercent,
                      options.Impair.WobbleHz, options.Seed);
  // Every line that any sample period reaches, the last sample's included.
  const double last = time.SourceTime(frames - 0.5);
  // Without wobble, 120 s at two lines per second give floor(239.9999) + 1 = 240 lines; a start
  // phase of 0.5 makes it 241, the first and last both partial.
  const int lineCount = static_cast<int>(std::floor(last / lineSeconds)) + 1;
  truth.Lines.resize(lineCount);
  for (int k = 0; k < lineCount; ++k) {
    truth.Lines[k].Line = k;
    // Taken from the time base rather than as a multiple of SamplesPerLine, since wobble makes the
    // spacing of lines uneven.
    truth.Lines[k].Start = time.SampleOf(k * lineSeconds);
  }

  // Receives truth with its rates and line starts already set, so those steps have to stay ahead
  // of this call.
  const std::unique_ptr<LineLayout> layout = MakeLayout(options, truth);
  truth.HardSteps = options.HardSteps;
  RecordSentVideo(*layout, lineSeconds, lineCount, truth.Sent);
  // Gets the same layout and line count as RecordSentVideo, which keeps Sent in step with the
  // samples.
  rec.Samples = Modulate(options, time, *layout, lineSeconds, lineCount, frames);
  return rec;
}

}  // namespace synth
