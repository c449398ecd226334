#pragma once

// Line tracking that holds through noise: one row per transmission line
// once the sync is found, each row cut at its line's start to a fraction
// of a sample.
//
// The sync is matched against the envelope itself (not a sliced copy),
// as a normalised correlation with the sync template, so that its score
// means the same at every signal level. The first sync is found by folding
// these scores over line periods and taking the phase that stands out of
// all the others: a weak pass adds up over several lines before it is
// trusted. Where several phases match alike (a step sync against a picture
// of vertical edges), the one of the widest swing is taken. Once locked, each line's sync is looked for on both sides of
// the predicted start; a convincing match pulls the start and the line
// period towards it (an alpha-beta filter), an unconvincing one leaves the
// prediction (flywheel), so rows stay consecutive transmission lines.
// The rows open once the lines after the lock show the period clearly:
// the lines before the lock (a pass rising out of the noise) are then
// placed backwards at that period, each pulled by the convincing syncs
// near it. After a long loss the fold runs again, and a convincing phase
// elsewhere moves the lines there (before the period is clear, the lines
// before the lock too: the lock was false).

#include <cstdint>
#include <functional>
#include <vector>

class TLineTracker {
public:
  // A finished row: RowLength values starting at stream position `start`.
  using TRowSink = std::function<void(const float* row, int32_t count, double start)>;

  struct TGeometry {
    std::vector<float> SyncTemplate;  // as the decoder's; the rows open at its start
    double LinePeriod = 0;            // samples, nominal
    int32_t RowLength = 0;            // samples per row
    // Samples per sync cycle (a burst's correlation has side peaks one
    // cycle away); 0 for a single step or pulse.
    double CycleSamples = 0;
    // Samples from a line's start to its sync template's start (NOAA's
    // four black words before the burst): a line ends this much before the
    // next line's template start.
    double SyncLead = 0;
    // Samples from the template's start to the start of the sync the rows
    // open on (SyncStartInTemplate).
    double SyncStart = 0;
  };

  TLineTracker();

  // Sets the geometry; forgets the stream.
  void Configure(TGeometry geometry);
  // Starts a stream at position 0.
  void Reset();
  // The envelope values of stream positions [first, first + count), in
  // order, each position once: the rows' (values) and the one the syncs
  // are found on (syncValues: the same, or a narrower band's, lined up).
  void Push(const float* values, const float* syncValues, int32_t stride, int32_t count,
            int64_t first);
  // At the end of the stream: a row for every line that ends within the
  // history, measured as the lines before it were even where its sync's
  // search window reaches past the end; a line cut short gives none. The
  // few samples such a row takes beyond its line's end (the next line's
  // sync lead, the row offset and the interpolation's reach) hold the last
  // value of the history.
  void Flush();

  void SetRowSink(TRowSink sink) { FSink = std::move(sink); }

  bool Locked() const { return FState != stAcquire; }
  double LinePeriod() const { return FPeriod; }
  int32_t RowsEmitted() const { return FRows; }

private:
  enum TState { stAcquire, stTrack };

  struct TMatch {
    double Position = 0;  // template start, fractional
    float Score = 0;      // normalised correlation at the peak
  };

  struct TScore {
    float Score = 0;  // normalised correlation
    float Swing = 0;  // the template's least-squares amplitude in the window
  };
  // Match of the template with the history at an absolute position (the
  // template's first sample); 0 where the window is flat.
  TScore MatchAt(int64_t position) const;
  float ScoreAt(int64_t position) const { return MatchAt(position).Score; }
  // The best match within [from, to], refined to a fraction of a sample.
  TMatch BestMatch(int64_t from, int64_t to) const;
  // Folds the scores of every position whose window is complete, and
  // evaluates the fold once per line period; true when it locks.
  bool FoldNewPositions();
  bool EvaluateFold(double& templateStart);
  void StartFold(int64_t from);
  // Tracking: measure lines and emit rows while the history allows.
  void TrackLines();
  void MeasureLine();
  // Position (template start) of this line and the period from the fit of
  // the recent convincing syncs; false while they are too few.
  bool FitLine(double& position, double& period);
  // The period lines without a fit run on at: the slope of the convincing
  // syncs of a longer stretch than the fit's.
  double RunOnPeriod() const;
  // The row of the line starting at this template start: one line period
  // in RowLength samples.
  void CutRow(double templateStart);
  double RowPitch() const;  // samples of the stream per row sample
  // The first stream position past what the row of this line reads.
  int64_t RowReach(double templateStart) const;
  // The row in progress is done (cut, or held while leading): on to the next line.
  void AdvanceLine();
  // Places the lines before the lock and emits the rows held so far.
  void FinishLead();
  // The timing moved: the syncs so far no longer place the held rows.
  void ForgetLeadPoints();
  // The lock was false: the lead starts again at the line being measured,
  // and the lines before it are placed backwards from there.
  void RestartLead();
  // A relock during the lead: the lock was false.
  bool FalseLead() const;
  struct TLineFit;
  // A straight line through the convincing syncs since the lock.
  TLineFit LeadFit() const;
  bool LeadDone() const;
  // Template starts of the lines before the lock, the latest first.
  std::vector<double> LinesBeforeLock() const;
  double MatchSpread(float score) const;
  void Compact();

  // Both histories padded with their last values, or cut, to end before `end`.
  void ResizeHistory(int64_t end);
  int64_t HistoryEnd() const { return FBase + int64_t(FHistory.size()); }

  TGeometry FGeometry;
  std::vector<float> FTemplate;  // zero-mean copy of the sync template
  double FTemplateNorm = 0;
  int32_t FLength = 0;           // template length
  int32_t FGate = 0;             // largest accepted departure from the prediction
  int32_t FSearch = 0;           // half-width of a line's search window
  float FConvincing = 0;         // score of a sync that the tracking trusts
  double FTimingScale = 0;       // timing spread of a match, before its score's share
  bool FHoldClearestFit = false; // the period held to the clearest fit so far (a step sync)
  bool FFollowSteps = true;      // strong syncs beyond the gate move the lines (not a long burst)
  TRowSink FSink;

  std::vector<float> FHistory;      // the rows' envelope
  std::vector<float> FSyncHistory;  // the syncs' envelope, position for position
  int64_t FBase = 0;

  TState FState = stAcquire;
  // Fold: mean score per line phase, with the positions folded so far.
  std::vector<float> FFold;
  std::vector<float> FFoldSwing;  // mean swing per line phase
  std::vector<float> FLastLine;  // the scores of the last line period alone
  int64_t FFoldOrigin = 0;
  int64_t FFoldNext = 0;   // next position to fold
  int64_t FFoldLines = 0;  // whole line periods folded
  bool FFolding = false;

  // Tracking.
  double FPeriod = 0;
  double FAnchorPeriod = 0;  // period of the last fit that determined it clearly
  bool FAnchored = false;
  double FAnchorSpread = 0;  // spread of the held period, samples per line
  double FPredictionSpread = 0;  // expected error of the next line's prediction, samples
  int32_t FStepLines = 0;        // strong syncs in a row beyond the gate, displaced alike
  double FStepDeparture = 0;
  double FLastMatch = 0;     // the last convincing sync, and its line
  int64_t FLastMatchLine = 0;
  double FLastMatchSpread = 0;
  bool FHaveLastMatch = false;
  double FPredicted = 0;   // template start predicted for the next line
  double FCurrent = 0;     // template start of the row awaiting emission
  bool FHaveCurrent = false;
  bool FCurrentFitted = false;  // its start came from the fit of the recent syncs
  int32_t FMisses = 0;     // consecutive lines without a convincing sync
  struct TFitPoint {
    int64_t Line = 0;      // FLineNumber of the measurement
    double Position = 0;   // measured template start
    double Spread = 0;     // its expected timing error, samples
    double Weight = 0;     // 1 / Spread^2
  };
  std::vector<TFitPoint> FFit;
  std::vector<TFitPoint> FRunOnFit;  // the convincing syncs of the last RunOnLines lines
  // Leading: from the lock until the period is clear, rows are held (their
  // template starts) with the convincing syncs since the lock.
  bool FLeading = false;
  std::vector<double> FLeadStarts;
  // Held rows that keep their tracked start: placed by the fit, or before
  // a step or relock (which the syncs since the lock no longer describe).
  std::vector<bool> FLeadKept;
  std::vector<TFitPoint> FLeadPoints;
  int64_t FLineNumber = 0;  // lines since the lock, the one being measured
  double FRelock = 0;      // a template start the fold found after a loss
  bool FHaveRelock = false;
  int32_t FRows = 0;
  std::vector<float> FRow;
};
