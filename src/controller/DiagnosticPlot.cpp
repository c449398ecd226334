#include "controller/DiagnosticPlot.h"

#include <algorithm>
#include <cmath>

#include "controller/ProcessingController.h"
#include "decoder/SignalVideoDecode.h"

namespace {

// The average line's last 8 samples are left out: a line cut short by the
// sync search ends there.
constexpr int32_t AverageTail = 8;
// NOAA: the two sync traces start this far from the left edge.
constexpr int NoaaTraceIndent = 20;
// The autocorrelation is shifted right by this much so that lag 0 clears the frame.
constexpr int AcfIndent = 3;

// Every curve's data fill half the canvas height: the offset of v above the
// curve's baseline is (v - lo) * h / (2 (hi - lo)), rounded to nearest
// (ties to even). Flat data sit on the baseline.
class TCurveScale {
public:
  TCurveScale(std::span<const float> data, int h) : FHeight(h) {
    if (data.empty()) return;
    const auto [lo, hi] = std::minmax_element(data.begin(), data.end());
    FLow = *lo;
    FRange = (double(*hi) - double(*lo)) * 2.0;
  }
  int Offset(double v) const {
    if (!(FRange > 0.0)) return 0;
    return int(std::nearbyint((v - FLow) * FHeight / FRange));
  }

private:
  int FHeight;
  double FLow = 0.0;
  double FRange = 0.0;
};

TPlotCurve AverageLineCurve(const TDiagnosticSources& s, int w, int h) {
  TPlotCurve curve{{}, pcGreen};
  const std::span<const float> scaled = s.AverageLine.first(size_t(s.MaxLineLength - AverageTail) + 1);
  const TCurveScale scale(scaled, h);
  const int32_t usable = s.MaxLineLength - AverageTail;
  if (s.Format == dpNOAAapt) {
    // The channel A and channel B syncs (at the line start and at 49 % of
    // the line), side by side.
    const int32_t n = usable / 8;
    if (n < 1) return curve;
    const int32_t points = (n - 1) * 4 / 9 + 1;
    for (int32_t p = 0; p < 2; ++p) {
      TPolyline part;
      const int64_t first = int64_t(p) * s.MaxLineLength * 49 / 100;
      for (int32_t i = 0; i < points && first + i < int64_t(s.AverageLine.size()); ++i) {
        const int x = int((int64_t(p) * n / 2 + i) * w / n) + NoaaTraceIndent;
        part.push_back({x, h / 2 - 1 - scale.Offset(s.AverageLine[size_t(first + i)])});
      }
      curve.Parts.push_back(std::move(part));
    }
  } else {
    // The first quarter of the line (the sync and the start of the picture)
    // over the whole width.
    const int32_t n = usable / 4;
    if (n < 1) return curve;
    TPolyline part;
    for (int32_t i = 0; i < n; ++i)
      part.push_back({int(int64_t(i) * w / n), h / 2 - 1 - scale.Offset(s.AverageLine[size_t(i)])});
    curve.Parts.push_back(std::move(part));
  }
  return curve;
}

TPlotCurve FoldedSignalCurve(std::span<const float> signal, int w, int h) {
  const TCurveScale scale(signal, h);
  const int64_t phases = int64_t(signal.size());
  TPolyline part;
  for (int64_t j = 0; j < phases; ++j)
    part.push_back({int(j * w / phases), h - 1 - scale.Offset(signal[size_t(j)])});
  return {{std::move(part)}, pcBlue};
}

// Fixed scale: a normalised tone power of 1 reaches the top.
TPlotCurve ToneCorrelationCurve(std::span<const float> power, int w, int h) {
  const int64_t phases = int64_t(power.size());
  TPolyline part;
  for (int64_t j = 0; j < phases; ++j) {
    const double amplitude = std::sqrt(std::max(double(power[size_t(j)]), 0.0));
    part.push_back({int(j * w / phases), h - 1 - int(std::nearbyint(amplitude * h))});
  }
  return {{std::move(part)}, pcRed};
}

std::string SecondsText(int quarter, char decimalSeparator) {
  static const char* const Texts[] = {"0", "0.25", "0.5", "0.75"};
  std::string text = Texts[quarter];
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text + "s";
}

// 0.8 s of lags, with a dotted zero line and marks at 0.25, 0.5 and 0.75 s.
void AddAutocorrelation(const TDiagnosticSources& s, int w, int h, char decimalSeparator,
                        TDiagnosticPlot& plot) {
  const int64_t n = std::min<int64_t>(int64_t(4) * s.SampleRate / 5, int64_t(s.Autocorrelation.size()));
  if (n < 1) return;
  const std::span<const float> lags = s.Autocorrelation.first(size_t(n));
  const TCurveScale scale(lags, h);
  TPolyline part;
  for (int64_t i = 0; i < n; ++i)
    part.push_back({int(i * w / n) + AcfIndent, h - 1 - scale.Offset(lags[size_t(i)])});
  plot.Curves.push_back({{std::move(part)}, pcNavy});
  plot.LegendTexts[3] = "Pre-scan ACF (0.8s wide offset plot)";

  plot.HasZeroLine = true;
  plot.ZeroY = h - 1 - scale.Offset(0.0);
  for (int j = 1; j <= 3; ++j) {
    const int x = int(int64_t(j) * (s.SampleRate / 4) * w / n) + AcfIndent;
    if (x < w) plot.TimeMarks.push_back({SecondsText(j, decimalSeparator), x, plot.ZeroY});
  }
}

}  // namespace

TDiagnosticSources DiagnosticSourcesOf(TProcessingController& controller) {
  TDiagnosticSources sources;
  const TSatelliteVideoDecoder& decoder = controller.DecodeRun().Decoder();
  sources.AverageLine = decoder.AverageLine();
  sources.MaxLineLength = decoder.MaxLineLength();
  sources.Format = decoder.DecodeParameters();
  const TSignalAverage& fold = controller.DecodeRun().AnalysisAverage();
  if (fold.HasTables() && fold.Sweeps() > 0) {
    sources.FoldedSignal = fold.MeanRe();
    sources.FoldedTonePower = fold.MeanIm();
  }
  sources.Autocorrelation = controller.DecodeRun().Result().Autocorrelation;
  sources.SampleRate = controller.DecodeRun().Result().SampleRate;
  return sources;
}

TDiagnosticPlot LayoutDiagnosticPlot(const TDiagnosticSources& s, int w, int h, char decimalSeparator) {
  TDiagnosticPlot plot;
  if (w < 1 || h < 1) return plot;
  // An average line exists once it covers the longest line and more than its tail.
  if (s.MaxLineLength > AverageTail && int64_t(s.AverageLine.size()) >= s.MaxLineLength) {
    plot.Curves.push_back(AverageLineCurve(s, w, h));
    plot.LegendTexts[0] = "Full-frame average video - part(s)";
  }
  if (!s.FoldedSignal.empty() && s.FoldedTonePower.size() == s.FoldedSignal.size()) {
    plot.Curves.push_back(FoldedSignalCurve(s.FoldedSignal, w, h));
    plot.LegendTexts[1] = "Pre-scan sniffer averaged signal";
    plot.Curves.push_back(ToneCorrelationCurve(s.FoldedTonePower, w, h));
    plot.LegendTexts[2] = "Pre-scan sniffer tone correlation";
  }
  if (!s.Autocorrelation.empty() && s.SampleRate > 0) AddAutocorrelation(s, w, h, decimalSeparator, plot);
  return plot;
}
