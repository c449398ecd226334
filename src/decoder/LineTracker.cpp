#include "decoder/LineTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// A row spans one line period in RowLength samples, and opens half a row
// sample after its sync's start (a burst's first word, where its template
// starts): a picture w columns wide made from it by resampling (whose column
// d reads row position (d + 1/2) RowLength / w - 1/2) then reads the
// centre of word or element d, (d + 1/2) / w of a line after that start.
constexpr double RowOffsetSamples = 0.5;

// Scores (normalised correlations, -1 .. 1). A burst's envelope matches
// the sine template at about 0.9, a step the step template at 1; noise
// alone over a template of L samples scatters by 1 / sqrt(L).
// A line's sync convinces when its score lies this many noise spreads
// above zero, and at least at MinConvincingScore: the detector's band
// limit leaves fewer independent samples in a template than it is long,
// so noise alone reaches 0.4 .. 0.6 now and then; a burst scores 0.6 at
// 3 dB SNR and 0.9 at 10 dB.
constexpr float ConvincingSpreads = 4.0f;
constexpr float MinConvincingScore = 0.5f;
// Line starts and the period come from a weighted straight-line fit of
// the convincing syncs among the last FitLines lines; until it spans
// MinFitSpan lines the nominal period holds.
constexpr int64_t FitLines = 48;
constexpr int64_t MinFitSpan = 6;
// Lines without a fit (a loss, or a burst fading out of a pass) run on at
// the period of the convincing syncs among the last RunOnLines lines: the
// last fits, of the faintest syncs, may be a hundredth of a sample per
// line off (a word after two hundred lines), and the period the syncs last
// showed clearly may be older than the drift of the recorder's clock allows.
constexpr int64_t RunOnLines = 256;
// A fitted sync further off its line than this many of its own spreads
// (or than one sample) is left out of the fit: a click or a picture
// feature near the sync.
constexpr double OutlierSpreads = 3.0;
// The period moves only as far as the syncs show it clearly: the fit's
// slope is held to the period of the last fit that determined it within
// PeriodSpread / 2 (samples per line), with this spread, which many clear
// syncs outweigh and a few faint ones do not; so faint syncs cannot walk
// the period away.
constexpr double PeriodSpread = 0.01;
// A single step's syncs scatter too widely for a fit of FitLines lines to
// show the period that clearly (see StepTimingScale): for a step the
// period is held to the fit that has shown it most clearly so far, at
// twice that fit's slope spread, once the spread is below MaxSlopeSpread.
constexpr double LoosePeriodSpread = 1.0;
constexpr double MaxSlopeSpread = 0.05;
// Two consecutive syncs this exact (samples) give the period before a fit can.
constexpr double QuickPeriodSpread = 0.2;
// A line's sync is taken within GateSpreads spreads of the prediction and
// GateAllowance samples, but never closer than MinGate nor further than a
// fraction of a sync cycle.
constexpr double GateSpreads = 3.0;
constexpr double GateAllowance = 0.5;
constexpr double MinGate = 1.0;
// StepLines syncs in a row scoring StepScore, displaced alike within
// StepAgreement samples, move the lines by that much.
constexpr float StepScore = 0.7f;
constexpr double StepAgreement = 1.0;
constexpr int32_t StepLines = 3;
// A burst of more cycles than this matches a cycle off within a twentieth
// of its peak: a strong sync a cycle away is its side peak under noise,
// not a step, and the lines do not follow it.
constexpr double MaxStepCycles = 20;
// The period stays within this share of nominal.
constexpr double PeriodRange = 0.01;
// Lines without a convincing sync before the fold searches the whole line again.
constexpr int32_t LossLines = 8;

// The fold averages the scores of each line phase over up to this many
// line periods, and locks where one phase stands out of all the others:
// its mean this many standard deviations above the fold's mean, and
// clearly above the best phase outside its own neighbourhood. The spread
// is taken as at least half of what noise alone gives a single line, so
// that a noise-free signal without a sync (whose other phases all score
// alike) cannot stand out by a tiny spread.
constexpr int64_t FoldDepth = 8;
constexpr float FoldSigmas = 7.0f;
constexpr float FoldMinimumScore = 0.3f;
constexpr float FoldMargin = 0.05f;
// With no phase standing out, a fold whose best phase scores this much
// locks on the first match of the stream scoring StrongShare of it.
constexpr float StrongScore = 0.6f;
constexpr float StrongShare = 0.9f;
// A single line whose sync scores StrongLineScore, StrongLineMargin above
// every phase outside its neighbourhood, locks without the fold.
constexpr float StrongLineScore = 0.75f;
constexpr float StrongLineMargin = 0.25f;

// At the end of a stream a line counts as ending in the history when its
// measured end lies at most this many samples beyond: a single step's best
// match on the envelope lies up to two samples late.
constexpr double LineEndTolerance = 2.0;

// Timing spread of a single step's match of score r: StepTimingScale x
// sqrt(1 - r^2) / r samples. Measured against the synthesizer's line
// starts (WEFAX and SICH, 300 s, 3 .. 20 dB): RMS 0.17 .. 0.23 sample at
// 20 dB, 0.5 .. 0.7 at 10 dB, 0.9 .. 1.5 at 6 dB and 1.2 .. 1.6 at 3 dB,
// at scores of 0.8 .. 0.99 throughout, since the picture beside the step
// lowers the score as much as the noise does: scales of 0.4 .. 2.2. The
// rule for a burst gives 0.03 (SICH) .. 0.07 (WEFAX), so false matches
// looked clear enough to fix the period on.
constexpr double StepTimingScale = 1.5;

// Rows are interpolated with an 8-tap windowed sinc at 64 fractional phases.
constexpr int InterpolationTaps = 8;
constexpr int InterpolationPhases = 64;

// Before the lock the history keeps up to this many samples (three
// minutes at 11025 Hz), so that the lines of a pass that rose slowly out
// of the noise get their rows once the fold has found their phase.
constexpr int64_t PreLockHistory = int64_t(1) << 21;
// The rows after the lock are held until a straight line through their
// syncs gives the period within LeadSlopeSpread (samples per line: a
// tenth of a word over 200 lines before the lock), or for MaxLeadLines.
constexpr double LeadSlopeSpread = 0.0015;
constexpr size_t MaxLeadLines = 120;
// A relock during the lead shows the lock was false (a burst's match is
// too exact for a picture to pass for it for long); for a step, when its
// sync swings this much more than the lead's last convincing matches: a
// gap in the recording within the lead moves the sync, and its swing stays.
constexpr double FalseLeadSwing = 1.5;

struct TInterpolationTable {
  float Taps[InterpolationPhases + 1][InterpolationTaps];
  TInterpolationTable() {
    for (int p = 0; p <= InterpolationPhases; ++p) {
      const double fraction = double(p) / InterpolationPhases;
      double sum = 0;
      double taps[InterpolationTaps];
      for (int j = 0; j < InterpolationTaps; ++j) {
        const double x = j - (InterpolationTaps / 2 - 1) - fraction;  // sample j sits at x
        const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / (InterpolationTaps / 2));
        taps[j] = sinc * window;
        sum += taps[j];
      }
      for (int j = 0; j < InterpolationTaps; ++j) Taps[p][j] = float(taps[j] / sum);
    }
  }
};

const TInterpolationTable& Interpolation() {
  static const TInterpolationTable table;
  return table;
}

// Sum of a[i] * b[i] and of a[i], a[i]^2, in eight lanes for the vectoriser.
struct TWindowSums {
  float Dot = 0, Sum = 0, Squares = 0;
};
TWindowSums WindowSums(const float* a, const float* b, int32_t n) {
  constexpr int Lanes = 8;
  float dot[Lanes] = {}, sum[Lanes] = {}, squares[Lanes] = {};
  int32_t i = 0;
  for (; i + Lanes <= n; i += Lanes)
    for (int j = 0; j < Lanes; ++j) {
      dot[j] += a[i + j] * b[i + j];
      sum[j] += a[i + j];
      squares[j] += a[i + j] * a[i + j];
    }
  TWindowSums s;
  for (int j = 0; j < Lanes; ++j) {
    s.Dot += dot[j];
    s.Sum += sum[j];
    s.Squares += squares[j];
  }
  for (; i < n; ++i) {
    s.Dot += a[i] * b[i];
    s.Sum += a[i];
    s.Squares += a[i] * a[i];
  }
  return s;
}

}  // namespace

TLineTracker::TLineTracker() = default;

void TLineTracker::Configure(TGeometry geometry) {
  FGeometry = std::move(geometry);
  FLength = int32_t(FGeometry.SyncTemplate.size());
  FTemplate = FGeometry.SyncTemplate;
  double mean = 0;
  for (float v : FTemplate) mean += v;
  if (FLength > 0) mean /= FLength;
  double norm = 0;
  for (float& v : FTemplate) {
    v = float(v - mean);
    norm += double(v) * v;
  }
  FTemplateNorm = std::sqrt(norm);
  // Two fifths of a sync cycle tell a line that moved from one that slipped
  // by a cycle; steps and pulses allow a few samples.
  const double cycle = FGeometry.CycleSamples;
  FGate = cycle > 0 ? std::max(2, int32_t(cycle * 0.4)) : 4;
  FSearch = FGate + (cycle > 0 ? int32_t(std::ceil(cycle)) : FGate);
  FConvincing = std::max(MinConvincingScore, ConvincingSpreads / std::sqrt(float(std::max(FLength, 1))));
  // Timing spread of a match of score r: about cycle / (2 pi sqrt(L)) x
  // sqrt(1 - r^2) / r for a burst; a step or pulse as measured.
  FTimingScale =
      cycle > 0 ? cycle / (2 * std::numbers::pi * std::sqrt(double(std::max(FLength, 1)))) : StepTimingScale;
  FHoldClearestFit = cycle <= 0;
  FFollowSteps = cycle <= 0 || FLength <= MaxStepCycles * cycle;
  FRow.assign(size_t(std::max(FGeometry.RowLength, 0)), 0.0f);
  Reset();
}

void TLineTracker::Reset() {
  const size_t reserve = size_t((FoldDepth + 4) * std::max(FGeometry.LinePeriod, 1.0)) + 4 * size_t(FLength);
  for (std::vector<float>* history : {&FHistory, &FSyncHistory}) {
    history->clear();
    history->reserve(reserve);
  }
  FBase = 0;
  FState = stAcquire;
  FPeriod = FGeometry.LinePeriod;
  FAnchorPeriod = FPeriod;
  FAnchored = false;
  FAnchorSpread = LoosePeriodSpread;
  FPredictionSpread = FGate;
  FStepLines = 0;
  FHaveLastMatch = false;
  FHaveCurrent = false;
  FMisses = 0;
  FRows = 0;
  FHaveRelock = false;
  FFit.clear();
  FRunOnFit.clear();
  FLeading = false;
  FLeadStarts.clear();
  FLeadKept.clear();
  FLeadPoints.clear();
  FLineNumber = 0;
  StartFold(0);
}

void TLineTracker::StartFold(int64_t from) {
  const size_t bins = size_t(std::ceil(std::max(FPeriod, 1.0)));
  FFold.assign(bins, 0.0f);
  FFoldSwing.assign(bins, 0.0f);
  FLastLine.assign(bins, 0.0f);
  FFoldOrigin = from;
  FFoldNext = from;
  FFoldLines = 0;
  FFolding = true;
}

void TLineTracker::Push(const float* values, const float* syncValues, int32_t stride, int32_t count,
                        int64_t first) {
  if (FLength <= 0 || FGeometry.RowLength <= 0 || FPeriod <= 0 || count <= 0) return;
  // Positions are contiguous; a gap (which the decoder never makes) would
  // be filled with silence.
  if (HistoryEnd() < first) {
    FHistory.resize(size_t(first - FBase), 0.0f);
    FSyncHistory.resize(size_t(first - FBase), 0.0f);
  }
  const int64_t skip = HistoryEnd() - first;
  for (int32_t i = int32_t(std::max<int64_t>(skip, 0)); i < count; ++i) {
    FHistory.push_back(values[size_t(i) * size_t(stride)]);
    FSyncHistory.push_back(syncValues[size_t(i) * size_t(stride)]);
  }

  if (FState == stAcquire) {
    if (!FoldNewPositions()) {
      Compact();
      return;
    }
  }
  TrackLines();
  Compact();
}

void TLineTracker::Flush() {
  if (FState != stTrack || FHistory.empty()) return;
  const int64_t end = HistoryEnd();
  int64_t padTo = end;  // the held rows' reach
  for (;;) {
    if (!FHaveCurrent) {
      if (end < int64_t(std::lround(FPredicted)) + FLength) break;
      MeasureLine();
    }
    if (FCurrent - FGeometry.SyncLead + FPeriod > double(end) + LineEndTolerance) break;
    const int64_t rowEnd = RowReach(FCurrent);
    if (FLeading) {
      FLeadStarts.push_back(FCurrent);
      FLeadKept.push_back(FCurrentFitted);
      padTo = std::max(padTo, rowEnd);
    } else {
      if (rowEnd > end) ResizeHistory(rowEnd);
      CutRow(FCurrent);
      ResizeHistory(end);
    }
    AdvanceLine();
  }
  if (FLeading) {
    ResizeHistory(padTo);
    FinishLead();
    ResizeHistory(end);
  }
}

void TLineTracker::ResizeHistory(int64_t end) {
  if (FHistory.empty()) return;
  FHistory.resize(size_t(end - FBase), FHistory.back());
  FSyncHistory.resize(size_t(end - FBase), FSyncHistory.back());
}

TLineTracker::TScore TLineTracker::MatchAt(int64_t position) const {
  if (position < FBase || position + FLength > HistoryEnd()) return {};
  const TWindowSums s = WindowSums(FSyncHistory.data() + (position - FBase), FTemplate.data(), FLength);
  const double variance = double(s.Squares) - double(s.Sum) * s.Sum / FLength;
  if (variance <= 1e-9 * std::max(1.0, double(s.Squares)) || FTemplateNorm <= 0) return {};
  // The template has zero mean, so the window's mean drops out of the dot.
  return {float(s.Dot / (std::sqrt(variance) * FTemplateNorm)),
          float(s.Dot / (FTemplateNorm * FTemplateNorm))};
}

TLineTracker::TMatch TLineTracker::BestMatch(int64_t from, int64_t to) const {
  TMatch best{double(from), -2.0f};
  int64_t at = from;
  float left = 0, right = 0;
  for (int64_t p = from; p <= to; ++p) {
    const float s = ScoreAt(p);
    if (s > best.Score) {
      best.Score = s;
      at = p;
    }
  }
  best.Position = double(at);
  // A parabola through the peak and its neighbours places it between samples.
  left = ScoreAt(at - 1);
  right = ScoreAt(at + 1);
  const double curvature = double(left) - 2.0 * best.Score + right;
  if (curvature < 0) {
    const double shift = 0.5 * (double(left) - right) / curvature;
    if (std::fabs(shift) < 1) best.Position += shift;
  }
  return best;
}

bool TLineTracker::FoldNewPositions() {
  const double period = FPeriod;
  const int64_t last = HistoryEnd() - FLength;  // last position with a whole window
  const int64_t bins = int64_t(FFold.size());
  while (FFoldNext <= last) {
    const double offset = double(FFoldNext - FFoldOrigin);
    const int64_t line = int64_t(std::floor(offset / period));
    if (line > FFoldLines) {
      // A line period is complete: judge the fold.
      FFoldLines = line;
      double start = 0;
      if (EvaluateFold(start)) {
        if (FState == stAcquire) {
          // Tracking starts here; the lines before are placed once the
          // period is clear.
          FPredicted = start;
          FState = stTrack;
          FLeading = true;
        } else {
          // Found again: the next prediction moves there if it is elsewhere.
          FRelock = start;
          FHaveRelock = true;
          FMisses = 0;
        }
        FFolding = false;
        return true;
      }
    }
    const int64_t bin = std::min(bins - 1, int64_t(offset - double(line) * period));
    const float weight = 1.0f / float(std::min<int64_t>(line + 1, FoldDepth));
    float& mean = FFold[size_t(bin)];
    const TScore score = MatchAt(FFoldNext);
    mean += (score.Score - mean) * weight;
    FFoldSwing[size_t(bin)] += (score.Swing - FFoldSwing[size_t(bin)]) * weight;
    FLastLine[size_t(bin)] = score.Score;
    ++FFoldNext;
  }
  return false;
}

bool TLineTracker::EvaluateFold(double& templateStart) {
  const size_t bins = FFold.size();
  if (bins == 0) return false;
  // One strong line alone, its sync far above every other phase, locks at
  // once: the fold of a recording whose clock is off by a hundred ppm or
  // more smears the sync over the lines it averages.
  {
    const size_t best = size_t(std::max_element(FLastLine.begin(), FLastLine.end()) - FLastLine.begin());
    const int64_t near = std::max<int64_t>(FLength, int64_t(std::ceil(FGeometry.CycleSamples)) + 2);
    float other = -2.0f;
    for (size_t j = 0; j < bins; ++j) {
      int64_t d = std::abs(int64_t(j) - int64_t(best));
      d = std::min<int64_t>(d, int64_t(bins) - d);
      if (d > near) other = std::max(other, FLastLine[j]);
    }
    if (FLastLine[best] >= StrongLineScore && FLastLine[best] - other >= StrongLineMargin) {
      templateStart = double(FFoldOrigin) + double(best) + double(FFoldLines - 1) * FPeriod;
      return true;
    }
  }
  const size_t best = size_t(std::max_element(FFold.begin(), FFold.end()) - FFold.begin());
  const float peak = FFold[best];
  // The other phases: outside the peak's neighbourhood (its side peaks a
  // cycle away, and the template's own width).
  const int64_t near = std::max<int64_t>(FLength, int64_t(std::ceil(FGeometry.CycleSamples)) + 2);
  double sum = 0, squares = 0;
  int64_t others = 0;
  float other = -2.0f;
  for (size_t j = 0; j < bins; ++j) {
    int64_t d = std::abs(int64_t(j) - int64_t(best));
    d = std::min<int64_t>(d, int64_t(bins) - d);
    if (d <= near) continue;
    other = std::max(other, FFold[j]);
    sum += FFold[j];
    squares += double(FFold[j]) * FFold[j];
    ++others;
  }
  if (others < 2) return false;
  const double mean = sum / double(others);
  const double sd = std::max(std::sqrt(std::max(0.0, squares / double(others) - mean * mean)),
                             0.5 / std::sqrt(double(std::max(FLength, 1))));
  const bool clear = peak >= FoldMinimumScore && peak - mean >= FoldSigmas * sd && peak - other >= FoldMargin;
  if (clear) {
    templateStart = double(FFoldOrigin) + double(best) + double(FFoldLines - 1) * FPeriod;
    return true;
  }
  // A strong sync that the picture matches as well (a step against a
  // picture of vertical edges, which the normalised score cannot tell from
  // it however faint they are): after a full fold, of the phases that
  // match about as well as the best, the one whose match spans the widest
  // swing. The sync steps from black to white on every line, where the
  // picture's edges at one phase are mostly smaller; the recording may
  // begin anywhere in a line, so the first strong match says nothing. The
  // same holds after a loss.
  if (peak < StrongScore || FFoldLines < FoldDepth) return false;
  const float wanted = std::max(StrongScore, StrongShare * peak);
  size_t widest = best;
  for (size_t j = 0; j < bins; ++j)
    if (FFold[j] >= wanted && FFoldSwing[j] > FFoldSwing[widest]) widest = j;
  templateStart = double(FFoldOrigin) + double(widest) + double(FFoldLines - 1) * FPeriod;
  return true;
}

void TLineTracker::TrackLines() {
  for (;;) {
    if (FFolding) FoldNewPositions();
    if (!FHaveCurrent) {
      const int64_t centre = int64_t(std::lround(FPredicted));
      if (HistoryEnd() < centre + FSearch + FLength + 2) return;
      MeasureLine();
    }
    if (HistoryEnd() < RowReach(FCurrent)) return;
    if (FLeading) {
      FLeadStarts.push_back(FCurrent);
      FLeadKept.push_back(FCurrentFitted);
    } else {
      CutRow(FCurrent);
    }
    AdvanceLine();
    if (FLeading && LeadDone()) FinishLead();
  }
}

double TLineTracker::MatchSpread(float score) const {
  const double r = std::min(double(score), 0.995);
  return std::max(0.02, FTimingScale * std::sqrt(1 - r * r) / r);
}

// A weighted straight line through syncs, template start against line
// number, with a prior on its slope; the sums are of departures from the
// nominal grid through Reference, so that they stay small.
struct TLineTracker::TLineFit {
  double Reference = 0, Nominal = 0;
  double W = 0, Wu = 0, Wuu = 0, Wy = 0, Wuy = 0;
  TLineFit(double reference, double nominal, double priorSlope, double priorSpread)
      : Reference(reference), Nominal(nominal) {
    const double hold = 1 / (priorSpread * priorSpread);
    Wuu = hold;
    Wuy = hold * (priorSlope - nominal);
  }
  void Add(double line, double position, double weight) {
    const double y = position - Reference - line * Nominal;
    W += weight;
    Wu += weight * line;
    Wuu += weight * line * line;
    Wy += weight * y;
    Wuy += weight * line * y;
  }
  double Determinant() const { return W * Wuu - Wu * Wu; }
  double Slope() const { return (W * Wuy - Wu * Wy) / Determinant(); }
  // The template start of `line`, the period held within PeriodRange.
  double At(double line) const {
    const double slope = std::clamp(Slope(), -PeriodRange * Nominal, PeriodRange * Nominal);
    return Reference + line * Nominal + (Wy - slope * Wu) / W + slope * line;
  }
  // Spread of the position the fit gives at `line`; of its slope.
  double SpreadAt(double line) const { return std::sqrt((Wuu - 2 * line * Wu + line * line * W) / Determinant()); }
  double SlopeSpread() const { return std::sqrt(W / Determinant()); }
};

TLineTracker::TLineFit TLineTracker::LeadFit() const {
  TLineFit fit(FLeadStarts.empty() ? 0.0 : FLeadStarts.front(), FGeometry.LinePeriod, FPeriod, MaxSlopeSpread);
  for (const TFitPoint& p : FLeadPoints) fit.Add(double(p.Line), p.Position, p.Weight);
  return fit;
}

bool TLineTracker::LeadDone() const {
  if (FLeadStarts.size() >= MaxLeadLines) return true;
  if (FLeadPoints.size() < 3 || FLeadPoints.back().Line - FLeadPoints.front().Line < MinFitSpan) return false;
  return LeadFit().SlopeSpread() <= LeadSlopeSpread;
}

std::vector<double> TLineTracker::LinesBeforeLock() const {
  // One straight line through the syncs since the lock, extended backwards;
  // each convincing sync found on the way back joins it.
  std::vector<double> starts;
  if (FLeadStarts.empty()) return starts;
  TLineFit fit = LeadFit();
  for (int64_t line = -1;; --line) {
    const double u = double(line);
    double predicted = FLeadStarts.front() + u * FPeriod;
    double spread = FGate;
    if (fit.W > 0) {
      predicted = fit.At(u);
      spread = fit.SpreadAt(u);
    }
    if (predicted < double(FBase + 2)) break;
    const int64_t centre = int64_t(std::lround(predicted));
    const TMatch match = BestMatch(std::max(centre - FSearch, FBase + 1), centre + FSearch);
    const double gate = std::clamp(GateSpreads * spread + GateAllowance, MinGate, double(FGate));
    if (match.Score >= FConvincing && std::fabs(match.Position - predicted) <= gate) {
      const double matchSpread = MatchSpread(match.Score);
      fit.Add(u, match.Position, 1 / (matchSpread * matchSpread));
      predicted = fit.At(u);
    }
    starts.push_back(predicted);
  }
  return starts;
}

void TLineTracker::RestartLead() {
  FLeadStarts.clear();
  FLeadKept.clear();
  FLeadPoints.clear();
  FLineNumber = 0;
}

void TLineTracker::ForgetLeadPoints() {
  FLeadPoints.clear();
  FLeadKept.assign(FLeadKept.size(), true);
}

void TLineTracker::FinishLead() {
  FLeading = false;
  if (!FLeadStarts.empty()) {
    const std::vector<double> before = LinesBeforeLock();
    for (auto it = before.rbegin(); it != before.rend(); ++it) CutRow(*it);
    // The lines held before the tracking's own fit formed lie on the
    // straight line through the syncs since the lock.
    const TLineFit fit = LeadFit();
    for (size_t i = 0; i < FLeadStarts.size(); ++i)
      CutRow(FLeadKept[i] || fit.W <= 0 ? FLeadStarts[i] : fit.At(double(i)));
  }
  FLeadStarts.clear();
  FLeadKept.clear();
  FLeadPoints.clear();
}

void TLineTracker::MeasureLine() {
  const int64_t centre = int64_t(std::lround(FPredicted));
  const TMatch match = BestMatch(std::max(centre - FSearch, FBase + 1), centre + FSearch);
  const double departure = match.Position - FPredicted;
  // The gate narrows as the fit of the recent syncs predicts this line
  // more exactly, so that noise matching the template near the line
  // cannot pull it away.
  const double gate = std::clamp(GateSpreads * FPredictionSpread + GateAllowance, MinGate, double(FGate));
  bool convincing = match.Score >= FConvincing && std::fabs(departure) <= gate;
  // Strong syncs that keep the same departure beyond the gate are a step
  // in the timing (a join in the recording, a dropped sample): the lines
  // follow it, and the fit starts afresh.
  if (!convincing && FFollowSteps && match.Score >= StepScore && std::fabs(departure) <= FSearch) {
    if (FStepLines > 0 && std::fabs(departure - FStepDeparture) <= StepAgreement) {
      ++FStepLines;
    } else {
      FStepLines = 1;
      FStepDeparture = departure;
    }
    if (FStepLines >= StepLines) {
      FFit.clear();
      FRunOnFit.clear();
      // A burst's lines step by a cycle or more during the lead when the
      // lock took a side peak (the fold of a weak burst): the lead starts
      // again here, as after a relock, so that the held lines move with it.
      // A smaller step is the timing's own (a join, where the held lines
      // before it keep their starts).
      if (FLeading && !FHoldClearestFit && std::fabs(FStepDeparture) >= 0.5 * FGeometry.CycleSamples)
        RestartLead();
      else
        ForgetLeadPoints();
      FHaveLastMatch = false;
      convincing = true;
    }
  }
  if (convincing) {
    FStepLines = 0;
    const double spread = MatchSpread(match.Score);
    FFit.push_back({FLineNumber, match.Position, spread, 1 / (spread * spread)});
    FRunOnFit.push_back(FFit.back());
    if (FLeading) FLeadPoints.push_back(FFit.back());
    FMisses = 0;
    FFolding = false;
  } else if (++FMisses >= LossLines && !FFolding) {
    StartFold(int64_t(std::floor(FPredicted)));
  }
  while (!FFit.empty() && FFit.front().Line <= FLineNumber - FitLines) FFit.erase(FFit.begin());
  while (!FRunOnFit.empty() && FRunOnFit.front().Line <= FLineNumber - RunOnLines)
    FRunOnFit.erase(FRunOnFit.begin());
  FCurrent = FPredicted;
  const bool fitted = FitLine(FCurrent, FPeriod);
  FCurrentFitted = fitted;
  if (!fitted) FPredictionSpread = FGate;  // the whole gate until the syncs are fitted
  if (!fitted && FAnchored && !FHoldClearestFit) FPeriod = RunOnPeriod();
  if (!fitted && convincing && !FAnchored) {
    // Too few syncs for a fit yet: take this one, and the period from it
    // and the line before when that one convinced too (a receiver rate a
    // few hertz off shows at once). Once the period is known, a lone sync
    // after a long loss waits for others to confirm it (noise alone
    // convinces now and then).
    if (FHaveLastMatch && FLastMatchLine == FLineNumber - 1 && FFit.back().Spread <= QuickPeriodSpread &&
        FLastMatchSpread <= QuickPeriodSpread) {
      const double nominal = FGeometry.LinePeriod;
      FPeriod = std::clamp(0.5 * (FPeriod + match.Position - FLastMatch), nominal * (1 - PeriodRange),
                           nominal * (1 + PeriodRange));
    }
    FCurrent = match.Position;
  }
  if (convincing) {
    FLastMatch = match.Position;
    FLastMatchLine = FLineNumber;
    FLastMatchSpread = FFit.back().Spread;
    FHaveLastMatch = true;
  }
  FHaveCurrent = true;
}

double TLineTracker::RunOnPeriod() const {
  if (FRunOnFit.size() < 3 || FRunOnFit.back().Line - FRunOnFit.front().Line < MinFitSpan) return FPeriod;
  const double nominal = FGeometry.LinePeriod;
  TLineFit fit(FRunOnFit.back().Position, nominal, FPeriod, LoosePeriodSpread);
  for (const TFitPoint& p : FRunOnFit) fit.Add(double(p.Line - FRunOnFit.back().Line), p.Position, p.Weight);
  if (fit.Determinant() <= 0) return FPeriod;
  return std::clamp(nominal + fit.Slope(), nominal * (1 - PeriodRange), nominal * (1 + PeriodRange));
}

bool TLineTracker::FitLine(double& position, double& period) {
  if (FFit.size() < 3 || FFit.back().Line - FFit.front().Line < MinFitSpan) return false;
  // Weighted least squares of the positions' departures from the nominal
  // grid, against the line number counted back from this line; once more
  // without the points that lie far off the first fit.
  const double nominal = FGeometry.LinePeriod;
  const double reference = FFit.back().Position - double(FFit.back().Line - FLineNumber) * nominal;
  double slope = 0, intercept = 0;
  for (int pass = 0; pass < 2; ++pass) {
    double w = 0, wu = 0, wuu = 0, wy = 0, wuy = 0;
    for (const TFitPoint& point : FFit) {
      const double u = double(point.Line - FLineNumber);
      const double y = point.Position - reference - u * nominal;
      if (pass == 1 && std::fabs(y - (intercept + slope * u)) > std::max(1.0, OutlierSpreads * point.Spread))
        continue;
      w += point.Weight;
      wu += point.Weight * u;
      wuu += point.Weight * u * u;
      wy += point.Weight * y;
      wuy += point.Weight * u * y;
    }
    // The slope's own spread decides whether this fit sets the anchor.
    const double dataDeterminant = w * wuu - wu * wu;
    const double slopeSpread = dataDeterminant > 0 ? std::sqrt(w / dataDeterminant) : LoosePeriodSpread;
    const bool clear = slopeSpread < 0.5 * PeriodSpread;
    const bool clearest =
        FHoldClearestFit && slopeSpread <= MaxSlopeSpread && 2 * slopeSpread < FAnchorSpread;
    // The prior on the slope joins the normal equations; until a fit has
    // determined the period clearly it is loose.
    const double spread = FAnchored ? FAnchorSpread : LoosePeriodSpread;
    const double hold = 1 / (spread * spread);
    const double anchor = FAnchorPeriod - nominal;
    wuu += hold;
    wuy += hold * anchor;
    const double determinant = w * wuu - wu * wu;
    if (w <= 0 || determinant <= 1e-12 * w * wuu) return pass == 1 && (position = reference + intercept, true);
    slope = (w * wuy - wu * wy) / determinant;
    // The spread of the next line's predicted position (u = 1).
    double next = (wuu - 2 * wu + w) / determinant;
    // A slope the syncs leave this uncertain is not taken: the period
    // holds, and only the position is fitted.
    if (w / determinant > MaxSlopeSpread * MaxSlopeSpread) {
      slope = FPeriod - nominal;
      const double lever = (1 - wu / w) * MaxSlopeSpread;
      next = 1 / w + lever * lever;
    }
    FPredictionSpread = std::sqrt(next);
    intercept = (wy - slope * wu) / w;
    if (pass == 1 && (clear || clearest)) {
      FAnchorPeriod = nominal + slope;
      FAnchorSpread = clear ? PeriodSpread : 2 * slopeSpread;
      FAnchored = true;
    }
  }
  period = std::clamp(nominal + slope, nominal * (1 - PeriodRange), nominal * (1 + PeriodRange));
  position = reference + intercept;
  return true;
}

double TLineTracker::RowPitch() const {
  const double period = FPeriod > 0 ? FPeriod : FGeometry.LinePeriod;
  return period / std::max(FGeometry.RowLength, 1);
}

int64_t TLineTracker::RowReach(double templateStart) const {
  const double pitch = RowPitch();
  const double last = templateStart + FGeometry.SyncStart + RowOffsetSamples * pitch +
                      (FGeometry.RowLength - 1) * pitch;
  return int64_t(std::floor(last)) + InterpolationTaps / 2 + 1;
}

void TLineTracker::CutRow(double templateStart) {
  const double pitch = RowPitch();
  const double start = templateStart + FGeometry.SyncStart + RowOffsetSamples * pitch;
  // A row opening at the stream's start (a step's sync opens before its
  // template) reads the interpolation's reach before it as the first value.
  const int64_t firstRead = int64_t(std::floor(start)) - (InterpolationTaps / 2 - 1);
  if (firstRead < FBase && !FHistory.empty()) {
    FHistory.insert(FHistory.begin(), size_t(FBase - firstRead), FHistory.front());
    FSyncHistory.insert(FSyncHistory.begin(), size_t(FBase - firstRead), FSyncHistory.front());
    FBase = firstRead;
  }
  const int32_t n = FGeometry.RowLength;
  const TInterpolationTable& table = Interpolation();
  // The row's positions advance by about one sample each, so the
  // interpolation phase stays for long runs of columns: each run is one
  // filter of fixed taps over consecutive samples.
  const double drift = pitch - 1;
  for (int32_t c = 0; c < n;) {
    const double position = start + c * pitch;
    const int64_t whole = int64_t(std::floor(position));
    const double fraction = position - double(whole);
    const int phase = int(std::lround(fraction * InterpolationPhases));
    // Columns until the fraction leaves this phase's bin (or the sample
    // step stops being one).
    const double low = (phase - 0.5) / InterpolationPhases, high = (phase + 0.5) / InterpolationPhases;
    const double room = drift > 0 ? (std::min(high, 1.0) - fraction) / drift
                        : drift < 0 ? (fraction - std::max(low, 0.0)) / -drift
                                    : double(n);
    const int32_t run = std::clamp<int32_t>(int32_t(std::min(room, double(n))), 1, n - c);
    const float* taps = table.Taps[phase];
    const float* base = FHistory.data() + (whole - FBase) - (InterpolationTaps / 2 - 1);
    float* out = FRow.data() + c;
    std::fill(out, out + run, 0.0f);
    for (int j = 0; j < InterpolationTaps; ++j) {
      const float tap = taps[j];
      const float* x = base + j;
      for (int32_t k = 0; k < run; ++k) out[k] += tap * x[k];
    }
    c += run;
  }
  if (FSink) FSink(FRow.data(), n, start);
  ++FRows;
}

void TLineTracker::AdvanceLine() {
  FPredicted = FCurrent + FPeriod;
  FHaveCurrent = false;
  ++FLineNumber;
  if (FHaveRelock) {
    const double shift = std::remainder(FRelock - FPredicted, FPeriod);
    // A long burst's fold is as high a few cycles off as on the burst: it
    // moves the lines only by more than half the burst.
    const double ignored = FFollowSteps ? MinGate : 0.5 * FLength;
    if (std::fabs(shift) > ignored) {
      FPredicted += shift;
      FFit.clear();  // the old lines' positions say nothing of the new ones
      FRunOnFit.clear();
      if (FLeading && (!FHoldClearestFit || FalseLead())) {
        // The lock was false (the picture matched the sync in the noise):
        // the lead starts again here, and the lines before are placed
        // backwards from this phase instead.
        RestartLead();
        FHaveLastMatch = false;
      } else {
        ForgetLeadPoints();
      }
    }
    FHaveRelock = false;
  }
}

bool TLineTracker::FalseLead() const {
  // A picture edge swings less than the sync: the last convincing matches
  // of the lead against the match where the fold found the sync again.
  constexpr size_t Lines = 8;
  double held = 0;
  size_t count = 0;
  for (size_t i = FLeadPoints.size(); i-- > 0 && count < Lines; ++count)
    held += MatchAt(int64_t(std::lround(FLeadPoints[i].Position))).Swing;
  if (count == 0) return true;
  const double found = MatchAt(int64_t(std::lround(FRelock))).Swing;
  return found > FalseLeadSwing * held / double(count);
}

void TLineTracker::Compact() {
  // Keep what the lines before the lock, the fold and the next row may read.
  if (FLeading) return;
  const double period = std::max(FPeriod, 1.0);
  int64_t keep;
  if (FState == stAcquire) {
    keep = HistoryEnd() - std::max(PreLockHistory, int64_t((FoldDepth + 2) * period) + 2 * FLength);
  } else {
    const double oldest = FHaveCurrent ? FCurrent : FPredicted;
    keep = int64_t(std::floor(oldest)) - FSearch - 2 * InterpolationTaps;
  }
  if (FFolding) keep = std::min(keep, FFoldNext);
  const int64_t drop = keep - FBase;
  // Drop in large steps so that the move is rare.
  if (drop <= std::max(int64_t(2 * period), int64_t(FHistory.size() / 2))) return;
  FHistory.erase(FHistory.begin(), FHistory.begin() + drop);
  FSyncHistory.erase(FSyncHistory.begin(), FSyncHistory.begin() + drop);
  FBase += drop;
}
