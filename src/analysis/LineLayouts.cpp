#include "analysis/LineLayouts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "analysis/AnalysisPosition.h"
#include "analysis/EnvelopeStretch.h"

namespace {

// What a stretch of a line holds. Bursts are square waves, white half first;
// a wedge steps down from 7/8 of full modulation to black in eight steps.
enum class TPart { Black, White, Burst, Wedge };

struct TLayoutPart {
  double FromMs, ToMs;  // from the line's start
  TPart What;
  double Hz = 0.0;      // of a burst
  double StepMs = 0.0;  // of a wedge
};

struct TFormatLayout {
  TDecodeParameters Format;
  int32_t LinesPerSecond;
  std::vector<TLayoutPart> Parts;  // the fixed parts only: pictures and piano keys change
};

// The fixed parts of every format's line, as the decoder's sync search and
// reference levels expect them.
const std::vector<TFormatLayout>& Layouts() {
  constexpr double Word = 1000.0 / 4160.0;  // ms of a NOAA APT word
  static const std::vector<TFormatLayout> layouts = {
      {dpMeteor, 2,
       {{0.0, 46.875, TPart::Burst, 256.0}, {46.875, 51.0, TPart::Black},
        {51.0, 82.2, TPart::Wedge, 0.0, 3.9}, {82.2, 86.0, TPart::Black},
        {498.0, 500.0, TPart::Black}}},
      {dpResurs, 2,
       {{0.0, 54.6875, TPart::Burst, 256.0}, {54.6875, 56.0, TPart::Black},
        {429.0, 440.1, TPart::Black}, {440.1, 469.4, TPart::White},
        {469.4, 500.0, TPart::Wedge, 0.0, 3.9}}},
      // Sync A: seven 1040 Hz cycles between black; sync B: seven pulses at
      // 832 per second (three white and two black words each).
      {dpNOAAapt, 2,
       {{0.0, 4 * Word, TPart::Black}, {4 * Word, 32 * Word, TPart::Burst, 1040.0},
        {32 * Word, 39 * Word, TPart::Black}, {1040 * Word, 1044 * Word, TPart::Black},
        {1044 * Word, 1079 * Word, TPart::Burst, 832.0}}},
      {dpOkean, 4,
       {{0.0, 1000.0 * 50 / 1200, TPart::Burst, 1200.0}, {1000.0 * 50 / 1200, 45.6, TPart::Black},
        {62.0, 64.0, TPart::Black}, {236.0, 250.0, TPart::Black}}},
      {dpSich, 4,
       {{0.0, 22.0, TPart::Black}, {22.0, 33.0, TPart::White}, {33.0, 52.0, TPart::Black},
        {228.0, 250.0, TPart::Black}}},
      {dpOkeanO, 4,
       {{0.0, 10.0, TPart::Burst, 1200.0}, {10.0, 11.0, TPart::Black},
        {198.0, 199.0, TPart::Black}, {199.0, 214.0, TPart::White},
        {214.0, 250.0, TPart::Black}}},
      {dpMeteosat, 4,
       {{0.0, 1000.0 * 7 / 840, TPart::Burst, 840.0}, {1000.0 * 7 / 840, 11.9, TPart::White}}},
      {dpWEFAX, 4,
       {{0.0, 1000.0 / 240, TPart::Black}, {1000.0 / 240, 8.3, TPart::White},
        {246.0, 250.0, TPart::Black}}},
  };
  return layouts;
}

// The envelope is folded into bins of two samples: fine enough for the
// 1200 Hz bursts, and a quarter of the work of matching every sample.
constexpr int32_t BinSamples = 2;
// Stretches spread over the recording, each folded on its own (a clock a
// few hertz off moves the lines by only a few samples within one).
constexpr int32_t StretchSeconds = 2;
constexpr int32_t MaximumStretches = 32;
// A stretch's verdict counts among the recording's best quarter.
constexpr double BestShare = 0.25;
// An envelope that varies by less than this share of its mean is a steady
// carrier (its detector's ripple is all that moves).
constexpr double SteadyVariation = 0.01;

double PartLevel(const TLayoutPart& part, double ms) {
  const double into = ms - part.FromMs;
  switch (part.What) {
    case TPart::Black: return 0.0;
    case TPart::White: return 1.0;
    case TPart::Burst: {
      const double cycle = 1000.0 / part.Hz;
      return std::fmod(into, cycle) < cycle / 2 ? 1.0 : 0.0;
    }
    case TPart::Wedge: {
      const int step = std::min(7, int(into / part.StepMs));
      return double(7 - step) / 8.0;
    }
  }
  return 0.0;
}

// Places whose match is within this of the best fit about as well.
constexpr double PlacementTolerance = 0.02;

// A layout on the fold's bins: the bins its fixed parts cover, with their
// levels less the mean, and the norm of those levels.
struct TBinnedLayout {
  std::vector<int32_t> Bins;
  std::vector<double> Levels;
  double Norm = 0.0;
  int32_t FixedMs = 0;
};

TBinnedLayout BinLayout(const TFormatLayout& layout, int32_t bins, double binMs) {
  TBinnedLayout binned;
  double fixedMs = 0.0;
  for (const TLayoutPart& part : layout.Parts) fixedMs += part.ToMs - part.FromMs;
  binned.FixedMs = int32_t(std::lround(fixedMs));
  for (int32_t b = 0; b < bins; ++b) {
    const double ms = (b + 0.5) * binMs;
    for (const TLayoutPart& part : layout.Parts) {
      if (ms < part.FromMs || ms >= part.ToMs) continue;
      binned.Bins.push_back(b);
      binned.Levels.push_back(PartLevel(part, ms));
      break;
    }
  }
  double mean = 0.0;
  for (double v : binned.Levels) mean += v;
  mean /= double(std::max<size_t>(1, binned.Levels.size()));
  for (double& v : binned.Levels) {
    v -= mean;
    binned.Norm += v * v;
  }
  binned.Norm = std::sqrt(binned.Norm);
  return binned;
}

// The envelope folded at one line period, bin by bin.
class TFold {
public:
  TFold(double periodSamples) : FPeriod(periodSamples), FBins(int32_t(std::ceil(periodSamples / BinSamples))) {
    FSum.assign(size_t(FBins), 0.0);
    FCount.assign(size_t(FBins), 0);
  }
  int32_t Bins() const { return FBins; }
  void Clear() {
    std::fill(FSum.begin(), FSum.end(), 0.0);
    std::fill(FCount.begin(), FCount.end(), 0);
  }
  // values[i] is the envelope at sample first + i of the recording.
  void Add(std::span<const float> values, int32_t first) {
    for (size_t i = 0; i < values.size(); ++i) {
      const double phase = std::fmod(double(first) + double(i), FPeriod);
      const size_t bin = std::min(size_t(FBins - 1), size_t(phase / BinSamples));
      FSum[bin] += values[i];
      ++FCount[bin];
    }
  }
  void Add(const TFold& other) {
    for (size_t b = 0; b < FSum.size(); ++b) {
      FSum[b] += other.FSum[b];
      FCount[b] += other.FCount[b];
    }
  }
  // The folded means, twice over, so that a layout placed anywhere reads
  // them without wrapping.
  const std::vector<double>& Doubled() {
    FDoubled.resize(2 * FSum.size());
    for (size_t b = 0; b < FSum.size(); ++b)
      FDoubled[b] = FDoubled[b + FSum.size()] = FCount[b] ? FSum[b] / FCount[b] : 0.0;
    return FDoubled;
  }

private:
  double FPeriod;
  int32_t FBins;
  std::vector<double> FSum;
  std::vector<int64_t> FCount;
  std::vector<double> FDoubled;
};

// Where the layout fits the fold best: its correlation there, and among the
// places that fit about as well the most of the fold's range (lowest to
// highest bin) that its black to white spans.
struct TPlacement {
  double Match = 0.0;
  double Span = 0.0;
};

// Places layouts on folds, with work tables of one value per place.
class TPlacer {
public:
  TPlacement Best(const TBinnedLayout& layout, const std::vector<double>& doubled, int32_t bins);

private:
  std::vector<double> FMatches, FProducts;
};

TPlacement TPlacer::Best(const TBinnedLayout& layout, const std::vector<double>& doubled, int32_t bins) {
  TPlacement best;
  if (layout.Norm <= 0.0) return best;
  const double n = double(layout.Bins.size());
  FMatches.resize(size_t(bins));
  FProducts.resize(size_t(bins));
  std::vector<double>& matches = FMatches;
  std::vector<double>& products = FProducts;
  for (int32_t shift = 0; shift < bins; ++shift) {
    double sx = 0.0, sxx = 0.0, sxt = 0.0;
    for (size_t j = 0; j < layout.Bins.size(); ++j) {
      const double x = doubled[size_t(layout.Bins[j] + shift)];
      sx += x;
      sxx += x * x;
      sxt += x * layout.Levels[j];
    }
    const double variance = sxx - sx * sx / n;
    matches[size_t(shift)] = variance > 0.0 ? sxt / (std::sqrt(variance) * layout.Norm) : 0.0;
    products[size_t(shift)] = sxt;
    best.Match = std::max(best.Match, matches[size_t(shift)]);
  }
  // The fitted levels' slope is white less black, on the fold's scale.
  const auto [low, high] = std::minmax_element(doubled.begin(), doubled.begin() + bins);
  const double range = *high - *low;
  if (range <= 0.0) return best;
  for (int32_t shift = 0; shift < bins; ++shift)
    if (matches[size_t(shift)] >= best.Match - PlacementTolerance)
      best.Span = std::max(best.Span, products[size_t(shift)] / (layout.Norm * layout.Norm) / range);
  return best;
}

// The mean of the best share of the values (at least one).
double MeanOfBest(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end(), std::greater<>());
  const size_t take = std::max<size_t>(1, size_t(std::lround(double(values.size()) * BestShare)));
  double sum = 0.0;
  for (size_t i = 0; i < take; ++i) sum += values[i];
  return sum / double(take);
}

const TLayoutMatch& MatchOf(const std::vector<TLayoutMatch>& matches, TDecodeParameters format) {
  return *std::find_if(matches.begin(), matches.end(),
                       [format](const TLayoutMatch& m) { return m.Format == format; });
}

// The one format among the candidates whose layout matches clearly and
// clearly better than every other candidate's; none otherwise.
std::optional<TDecodeParameters> ClearBest(const std::vector<TLayoutMatch>& matches,
                                           double minimum,
                                           std::initializer_list<TDecodeParameters> candidates) {
  std::optional<TDecodeParameters> best;
  double first = 0.0, second = 0.0;
  for (TDecodeParameters format : candidates) {
    const double m = MatchOf(matches, format).Match;
    if (m > first) {
      second = first;
      first = m;
      best = format;
    } else {
      second = std::max(second, m);
    }
  }
  if (first >= minimum && first - second >= LayoutMargin) return best;
  return std::nullopt;
}

std::optional<TDecodeParameters> Decide(std::optional<TDecodeParameters> toneResult,
                                        const std::vector<TLayoutMatch>& matches) {
  if (!toneResult) {
    // No tone test passed: any format whose line the recording carries,
    // but for WEFAX, whose black-to-white step every picture's edges have.
    return ClearBest(matches, MinimumLayoutMatch,
                     {dpMeteor, dpResurs, dpNOAAapt, dpOkean, dpSich, dpOkeanO, dpMeteosat});
  }
  if (*toneResult != dpSich) return toneResult;
  // Four lines a second without a 1200 Hz or 840 Hz burst in the tone
  // tests: the SICH pulse, a short Okean-O or Meteosat burst the tests
  // missed, or else WEFAX's step.
  const std::optional<TDecodeParameters> clear =
      ClearBest(matches, MinimumDoubleSpeedMatch, {dpSich, dpOkeanO, dpMeteosat});
  if (clear) return clear;
  const TLayoutMatch& wefax = MatchOf(matches, dpWEFAX);
  if (wefax.Match >= MinimumWefaxMatch && wefax.Span >= MinimumWefaxSpan) return dpWEFAX;
  return std::nullopt;
}

}  // namespace

TLayoutRecognition RecogniseLineLayout(const TAnalysisInput& input, int32_t sampleRate,
                                       int32_t totalSamples,
                                       std::optional<TDecodeParameters> toneResult) {
  TLayoutRecognition result;
  result.Result = toneResult;
  const int64_t started = PerformanceCounter();
  const int32_t stretch = StretchSeconds * sampleRate;
  const int32_t stretches = std::min(MaximumStretches, totalSamples / std::max(1, stretch));
  if (stretches < 1 || sampleRate <= 0) return result;

  const double binMs = 1000.0 * BinSamples / sampleRate;
  struct TRate {
    int32_t LinesPerSecond;
    TFold Whole, Stretch;
  };
  std::vector<TRate> rates;
  for (int32_t lps : {2, 4}) rates.push_back({lps, TFold(double(sampleRate) / lps), TFold(double(sampleRate) / lps)});
  struct TCandidate {
    const TFormatLayout* Layout;
    TRate* Rate;
    TBinnedLayout Binned;
    std::vector<double> StretchMatches;
  };
  std::vector<TCandidate> candidates;
  for (const TFormatLayout& layout : Layouts()) {
    TRate& rate = layout.LinesPerSecond == 2 ? rates[0] : rates[1];
    candidates.push_back({&layout, &rate, BinLayout(layout, rate.Whole.Bins(), binMs), {}});
  }

  TEnvelopeStretches envelope(input, sampleRate);
  TPlacer placer;
  double sum = 0.0, squares = 0.0;
  int64_t count = 0;
  for (int32_t k = 0; k < stretches; ++k) {
    const int32_t first = StretchStart(totalSamples, stretch, (k + 0.5) / stretches);
    const std::span<const float> values = envelope.Read(first, stretch);
    for (float v : values) {
      sum += v;
      squares += double(v) * v;
    }
    count += int64_t(values.size());
    for (TRate& rate : rates) {
      rate.Stretch.Clear();
      rate.Stretch.Add(values, first);
      rate.Whole.Add(rate.Stretch);
    }
    for (TCandidate& c : candidates)
      c.StretchMatches.push_back(
          placer.Best(c.Binned, c.Rate->Stretch.Doubled(), c.Rate->Stretch.Bins()).Match);
  }
  const double mean = count ? sum / double(count) : 0.0;
  const double deviation = count ? std::sqrt(std::max(0.0, squares / double(count) - mean * mean)) : 0.0;
  result.SteadyCarrier = mean <= 0.0 || deviation < SteadyVariation * mean;

  for (TCandidate& c : candidates) {
    const TPlacement whole = placer.Best(c.Binned, c.Rate->Whole.Doubled(), c.Rate->Whole.Bins());
    result.Matches.push_back({c.Layout->Format, std::max(whole.Match, MeanOfBest(c.StretchMatches)),
                              whole.Span, c.Binned.FixedMs});
  }
  std::sort(result.Matches.begin(), result.Matches.end(),
            [](const TLayoutMatch& a, const TLayoutMatch& b) { return a.Format < b.Format; });
  result.Result = result.SteadyCarrier ? std::nullopt : Decide(toneResult, result.Matches);
  result.ElapsedSeconds = TicksToSeconds(PerformanceCounter() - started);
  return result;
}

const char* LayoutFormatName(TDecodeParameters format) {
  switch (format) {
    case dpMeteor: return "Meteor";
    case dpResurs: return "Resurs";
    case dpNOAAapt: return "NOAA APT";
    case dpOkean: return "OKEAN";
    case dpSich: return "SICH";
    case dpOkeanO: return "OKEAN-O";
    case dpMeteosat: return "Meteosat";
    case dpWEFAX: return "WEFAX";
  }
  return "none";
}
