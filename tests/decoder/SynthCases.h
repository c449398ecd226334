#pragma once

// The eight formats as the synthesizer makes them and the decoder reads
// them, and the comparison of a finished main picture with the synthesized
// scene.

#include <cmath>
#include <cstdint>
#include <vector>

#include "DecodeChain.h"
#include "Measure.h"
#include "Synth.h"
#include "formats/DecodeFormats.h"
#include "picture/BMPExtImage.h"

namespace decodertest {

struct TFormatCase {
  const char* Name;
  TDecodeParameters Format;
  synth::Format SynthFormat;
  int32_t ImageWidth;  // as the controller sets it (Okean: 554)
  // The sync as the locator looks for it.
  int SyncCycles;
  double SyncHz;
  bool SichStep;
  // The decoder's turn of the transmitted picture: a left-right mirror
  // (Okean-O), or 180 degrees (Meteosat).
  bool MirroredLeftRight;
  bool Turned180;

  std::vector<double> Pattern(int rate = 11025) const {
    return SichStep ? SichSyncPattern(rate) : SyncPattern(SyncCycles, SyncHz, rate);
  }
  // Lags searched for a row's sync: a sync cycle and a little for bursts, a
  // few samples for the single steps of SICH and WEFAX.
  int LagRange(int rate = 11025) const {
    return SyncCycles > 1 ? int(std::ceil(rate / SyncHz)) + 4 : 8;
  }
  // Where the decoder's sync match begins, in samples from the line start:
  // NOAA lines open with 4 black words before the burst.
  double SyncStart() const { return Format == dpNOAAapt ? 4 * 11025.0 / 4160 : 0.0; }
  // Okean's 50-cycle burst still correlates above the 0.6 threshold a few
  // cycles early (49/50, 48/50 of the peak ...), and the search settles on
  // the first such peak: its rows may open up to three cycles early.
  int SyncTolerance() const { return Format == dpOkean ? 3 * 10 : 1; }
  // Where a row opens, in samples from its line's start: half a sample
  // after its sync's start, behind the detector's 21-tap filter (10
  // samples); a single step's best match on the envelope lies up to two
  // samples later.
  double RowOffset() const { return SyncStart() + 0.5 + 10; }
  // Samples from the template the tests locate to the row's first sample.
  double RowOpening(int rate = 11025) const {
    const int32_t length = SichStep ? SichTemplateLength(rate) : SyncTemplateLength(rate, SyncCycles, int32_t(SyncHz));
    return TrackedRowOpening + SyncStartInTemplate(length, rate, SichStep, SyncCycles, int32_t(SyncHz));
  }
  double RowOffsetTolerance() const { return SyncTolerance() + (SyncCycles > 1 ? 0.5 : 2.0); }
};

inline const std::vector<TFormatCase>& FormatCases() {
  static const std::vector<TFormatCase> cases = {
      {"Meteor", dpMeteor, synth::Format::Meteor, 1060, 12, 256, false, false, false},
      {"Resurs", dpResurs, synth::Format::Resurs, 960, 14, 256, false, false, false},
      {"NOAA", dpNOAAapt, synth::Format::Noaa, 2080, 7, 1040, false, false, false},
      {"Okean", dpOkean, synth::Format::Okean, 554, 50, 1200, false, false, false},
      {"SICH", dpSich, synth::Format::Sich, 1500, 1, 45, true, false, false},
      {"Okean-O", dpOkeanO, synth::Format::OkeanO, 1500, 12, 1200, false, true, false},
      {"Meteosat", dpMeteosat, synth::Format::Meteosat, 840, 7, 840, false, true, true},
      {"WEFAX", dpWEFAX, synth::Format::Wefax, 840, 1, 120, false, false, false},
  };
  return cases;
}

inline synth::Recording Synthesize(synth::Format format, double seconds, double trueRate = 11025,
                                   bool hardSteps = false) {
  synth::Options options;
  options.Format = format;
  options.Seconds = seconds;
  options.HardSteps = hardSteps;
  if (trueRate != 11025) options.TrueRate = trueRate;
  return synth::Synthesize(options);
}

// The transmitted lines a decoder can give rows for: with the line
// tracking, every line that ends in the recording, at most the rows the
// stream's length gives; the specified line assembly reads whole blocks
// and leaves the keep-back unscanned, at most the allocated rows less one
// (an even count).
inline synth::PlacementOptions UsablePlacement(const TSatelliteVideoDecoder& decoder, int64_t frames) {
  synth::PlacementOptions options;
  const int32_t rows = RawPictureRows(decoder.RXSampleRate(), decoder.LinesPerSecond(), frames);
  if (decoder.StreamOptions().SpecifiedDecoding) {
    options.UsableSamples = frames / 8192 * 8192 - decoder.KeepBack();
    options.MaxRows = rows - 2;
  } else {
    options.UsableSamples = frames;
    options.MaxRows = rows;
  }
  return options;
}

// Decodes a recording through the chain.
inline void DecodeRecording(TDecodeChain& chain, const synth::Recording& recording) {
  chain.PlayWave(synth::EncodeWave(recording));
}

// Pearson correlation of two equally long series.
inline double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  if (n < 2) return 0;
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= double(n);
  mb /= double(n);
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The main picture's picture area against the scene the synthesizer sent.
// The main picture must be the full-height one (no "Large image"): row y
// (once the decoder's turns are undone) is decoder row y, which holds
// transmission line firstLine + y; main column x spans raw columns
// [x W / TW, (x + 1) W / TW), and raw column c lies c + rowStart samples
// after the line's start. Each pixel is compared with the mean of the scene
// over its span (the decimation's footprint), over every pixel of the area
// but `margin` pixels at its edges.
inline void ScenePairs(const TExtBitmap& main, const synth::Truth& truth,
                       const TFormatCase& format, int rawWidth, int firstLine, double rowStart,
                       std::vector<double>& shown, std::vector<double>& sent, int margin = 3) {
  const double rate = truth.TrueRate;
  const int tw = main.Width();
  const int rows = main.Height();
  const double areaSamples = (truth.PictureEnd - truth.PictureBegin) * rate;
  const double first = (truth.PictureBegin * rate - rowStart) * tw / rawWidth;
  const double last = (truth.PictureEnd * rate - rowStart) * tw / rawWidth;
  for (int y = 0; y < rows; ++y) {
    const int line = firstLine + y;
    if (line < 0 || line >= int(truth.Lines.size())) continue;
    const std::vector<uint8_t> row = truth.SentRow(truth.Lines[size_t(line)]);
    if (row.empty()) continue;
    const uint8_t* pixels = main.ScanLine(format.Turned180 ? rows - 1 - y : y);
    const double cell = areaSamples / double(row.size());  // samples per scene pixel
    for (int x = int(std::ceil(first)) + margin; x < int(std::floor(last)) - margin; ++x) {
      // The span in samples from the picture area's start.
      const double from = x * double(rawWidth) / tw + rowStart - truth.PictureBegin * rate;
      const double to = (x + 1) * double(rawWidth) / tw + rowStart - truth.PictureBegin * rate;
      double sum = 0, weight = 0;
      for (int k = std::max(0, int(from / cell)); k <= std::min(int(row.size()) - 1, int(to / cell)); ++k) {
        const double overlap = std::min(to, (k + 1) * cell) - std::max(from, k * cell);
        if (overlap <= 0) continue;
        sum += overlap * row[size_t(k)];
        weight += overlap;
      }
      if (weight <= 0) continue;
      const int mx = format.MirroredLeftRight || format.Turned180 ? tw - 1 - x : x;
      shown.push_back(pixels[mx]);
      sent.push_back(sum / weight);
    }
  }
}

inline double SceneCorrelation(const TExtBitmap& main, const synth::Truth& truth,
                               const TFormatCase& format, int rawWidth, int firstLine,
                               double rowStart) {
  std::vector<double> shown, sent;
  ScenePairs(main, truth, format, rawWidth, firstLine, rowStart, shown, sent);
  return Correlation(shown, sent);
}

// Least-squares line shown = Slope * sent + Offset.
struct TLevelFit {
  double Slope = 0;
  double Offset = 0;
};
inline TLevelFit FitLevels(const std::vector<double>& shown, const std::vector<double>& sent) {
  const size_t n = std::min(shown.size(), sent.size());
  double mx = 0, my = 0;
  for (size_t i = 0; i < n; ++i) {
    mx += sent[i];
    my += shown[i];
  }
  mx /= double(n);
  my /= double(n);
  double xy = 0, xx = 0;
  for (size_t i = 0; i < n; ++i) {
    xy += (sent[i] - mx) * (shown[i] - my);
    xx += (sent[i] - mx) * (sent[i] - mx);
  }
  TLevelFit fit;
  fit.Slope = xx > 0 ? xy / xx : 0;
  fit.Offset = my - fit.Slope * mx;
  return fit;
}

struct TSceneFit {
  double RowStart = 0;  // samples from the line start to the row's first column
  double Correlation = -1;
};

// The row start, in steps of a quarter sample from `from` to `to`, at which
// the main picture matches the scene best.
inline TSceneFit FitScene(const TExtBitmap& main, const synth::Truth& truth,
                          const TFormatCase& format, int rawWidth, int firstLine, double from,
                          double to) {
  TSceneFit best;
  for (double start = from; start <= to; start += 0.25) {
    const double c = SceneCorrelation(main, truth, format, rawWidth, firstLine, start);
    if (c > best.Correlation) best = {start, c};
  }
  return best;
}

}  // namespace decodertest
