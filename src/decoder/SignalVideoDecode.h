#pragma once

// The video decoder: the last stage of the signal chain. It slices the
// demodulated 2400 Hz envelope, finds the line sync of the chosen format,
// cuts the envelope into lines and stores them as rows of a 16-bit raw
// picture (one row per line, one column per sample at RXSampleRate), then
// finishes the 8-bit pictures on request.
//
// TCustomVideoDecoder: block buffering, the sync template, the line buffer,
//   the raw picture, progress reports and the receiver sampling rate.
// TSatelliteVideoDecoder: the format table, the sync state machine and the
//   picture finishing, with the options each BuildPictures is given.
//
// All timing is in samples at RXSampleRate, the rate at which the recording
// is believed to have been really sampled; the chain's own rate is not used,
// so a recording a few hertz off nominal still gives straight pictures when
// the decoder is prepared at its true rate (Prepare).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/DecodeTypes.h"
#include "decoder/DecoderOptions.h"
#include "decoder/Grey16Image.h"
#include "decoder/SpanIntegrator.h"
#include "decoder/LineTracker.h"
#include "decoder/SyncTemplates.h"
#include "noaa/SignalNOAAapt.h"
#include "noaa/Thermal.h"
#include "signal/SignalProcessing.h"
#include "formats/StatisticsLog.h"

class TExtBitmap;
struct TFinishSettings;

class TCustomVideoDecoder : public TSignalProcessor {
public:
  // Counts of raw picture values 0 .. 32767, from every fourth row.
  static constexpr int HistogramBins = 32768;

  // Sync 256 Hz, 2 lines per second, RXSampleRate 11025.
  explicit TCustomVideoDecoder(std::string name = {});
  ~TCustomVideoDecoder() override;

  const TProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TProgressEvent handler) { FOnProgress = std::move(handler); }

  // The streams that follow are at rate Hz and decoded with the options
  // (they take effect at the next stream start). Rebuilds the buffers and
  // empties the store; a rate of 0 or below leaves the buffers as they are.
  void Prepare(int32_t rate, const TStreamOptions& options);
  int32_t RXSampleRate() const { return FRXSampleRate; }
  const TStreamOptions& StreamOptions() const { return FStreamOptions; }

  // Slices the valid part of the block (the count trailer of the synchronous
  // detector says how much), appends it to the store and scans every stored
  // position that has two template lengths of later samples behind it. The
  // block's im parts become the sliced values. Timed.
  void ProcessBlock(SCplx* block, int32_t count) override;

  // Releases and reallocates the store, template and line buffer for the
  // current rate and format.
  virtual void ConfigureBuffers();

  // Row samples integrated over `samples` (the span of one picture element)
  // centred on each, instead of taken at one instant; below 1 sample off.
  // Starts the integration afresh; the rows then lag the stream by
  // SpanIntegrator().Delay() more samples.
  void SetSampleSpan(double samples) { FSpanIntegrator.SetSpan(samples); }
  const TSpanIntegrator& SpanIntegrator() const { return FSpanIntegrator; }

  // Positions by which the chain ahead of the decoder delays the recording
  // (its detector's filter). Set (0 or more), the recording ends
  // ExpectedSamples + ChainDelay + SpanIntegrator().Delay() positions into
  // the stream, and what the chain sends after that (the silence that
  // flushed it) is neither stored nor scanned. Negative, the default: every
  // position received belongs to the recording. Takes effect at the next
  // stream.
  int32_t ChainDelay() const { return FChainDelay; }
  void SetChainDelay(int32_t positions) { FChainDelay = positions; }

  // The chain's im parts carry a second envelope, of a narrower band than
  // re's and lined up with it, which the line tracking finds the syncs on
  // (re still gives the rows' samples). Off, the default: the tracking
  // finds them on re. The specified line assembly slices re either way.
  bool SyncEnvelopeBeside() const { return FSyncEnvelopeBeside; }
  void SetSyncEnvelopeBeside(bool value) { FSyncEnvelopeBeside = value; }

  // Results of the last stream (or of LoadRawPicture).
  const IplImage* RawPicture() const { return FRawPicture.get(); }
  IplImage* RawPicture() { return FRawPicture.get(); }
  int32_t LineCount() const { return FLineCount; }
  int32_t MaxLineLength() const { return FMaxLineLength; }
  // Per-column mean of all lines after the stream end (RawPictureWidth
  // values at stream start); empty before the first stream.
  const std::vector<float>& AverageLine() const { return FAverageLine; }
  const int32_t* GetHistogram() const { return FHistogram.get(); }
  int32_t PercentDone() const { return FPercentDone; }
  // Per raw row, where its first sample lies in the decoder's input stream
  // (samples at RXSampleRate since the stream start, fractional where the
  // line start falls between samples); empty after LoadRawPicture. The
  // slope of these against the row number measures the recording's clock.
  const std::vector<double>& RowStarts() const { return FRowStarts; }

  // Geometry of the current format at RXSampleRate.
  int32_t SamplesPerLine() const { return FSamplesPerLine; }
  int32_t TemplateLength() const { return FTemplateLength; }
  int32_t KeepBack() const { return FKeepBack; }
  int32_t StoreCapacity() const { return FStoreCapacity; }
  const std::vector<float>& SyncTemplate() const { return FSyncTemplate; }
  int32_t SyncCycles() const { return FSyncCycles; }
  int32_t SyncFrequency() const { return FSyncFrequency; }
  int32_t LinesPerSecond() const { return FLinesPerSecond; }

protected:
  // Advances the sync state machine over count stored positions; each
  // position has at least two template lengths of samples after it.
  virtual void ScanSamples(const SCplx* samples, int32_t count) = 0;
  // Converts a line into the next raw picture row (saturating to 16 bits),
  // counts it into the histogram (every fourth row) and the average line.
  // When more lines arrive than rows exist, the last row is overwritten.
  void WriteLine(const float* line, int32_t count);
  // As above, recording where the line's first sample lies in the stream.
  void WriteLine(const float* line, int32_t count, double start);
  // Stream position of the store position `index` of the current scan.
  int64_t StreamPosition(int32_t index) const { return FStoreBase + index; }

  // Template correlation at a store position.
  float Correlation(const SCplx* position) const {
    return TemplateCorrelation(position, FSyncTemplate.data(), FTemplateLength);
  }
  void Report(TProgressStage stage, int32_t percent, const std::string& message) const {
    ReportProgress(FOnProgress, this, stage, percent, message);
  }

  // Sample store: envelope (re) and sliced value (im) per position.
  std::vector<SCplx> FStore;
  int64_t FStoreBase = 0;  // stream position of the store's first element
  int32_t FStoreCapacity = 0;
  int32_t FStoreFill = 0;
  int32_t FKeepBack = 0;  // look-ahead kept at the store's end: 2 template lengths
  std::vector<float> FSyncTemplate;
  int32_t FSamplesPerLine = 0;
  int32_t FLineRemaining = 0;  // samples still to be taken for the current line
  std::vector<float> FLineBuffer;
  int32_t FLineFill = 0;
  float FPeak = 0.0f;  // best correlation of the current search or watch
  int32_t FTemplateLength = 0;
  int32_t FRiseCount = 0;  // non-falling steps of the current end-of-line watch
  TIplImagePtr FRawPicture;
  bool FRawFromPicture = false;  // the raw picture was loaded (LoadRawPicture), not decoded
  int32_t FSamplesLeft = 0;
  int32_t FPercentDone = 0;
  int32_t FLineCount = 0;
  TProgressEvent FOnProgress;
  int32_t FSyncCycles = 0;
  int32_t FSyncFrequency = 256;  // Hz
  int32_t FRXSampleRate = 0;     // Hz
  TStreamOptions FStreamOptions;
  int32_t FLinesPerSecond = 2;
  int32_t FMaxLineLength = 0;
  std::vector<float> FAverageLine;
  std::vector<double> FRowStarts;  // one per row written
  std::unique_ptr<int32_t[]> FHistogram;
  TSpanIntegrator FSpanIntegrator;
  int32_t FChainDelay = -1;
  bool FSyncEnvelopeBeside = false;
  int64_t FRecordingEnd = INT64_MAX;  // stream position where the recording ends
  int64_t FReceived = 0;              // positions received in this stream
  int32_t FNominalRows = 0;           // rows for the stream's length, the average line's divisor

private:
  // Appends n sliced elements to the store, scanning whenever it has more
  // than the keep-back; blocks larger than the store's free room are taken
  // in parts.
  void StoreAndScan(const SCplx* block, int32_t n);
};

class TSatelliteVideoDecoder : public TCustomVideoDecoder {
public:
  enum TScanState : uint8_t { ssSearch, ssRefine, ssCollect, ssWatch };

  // Format dpMeteor, a NOAA 14 sensor.
  explicit TSatelliteVideoDecoder(std::string name = "Video_decoder");
  ~TSatelliteVideoDecoder() override;

  TDecodeParameters DecodeParameters() const { return FDecodeParameters; }
  // Fills the format's row of the table and rebuilds the buffers; throws
  // std::invalid_argument for a value outside the eight formats.
  void SetDecodeParameters(TDecodeParameters format);
  // The sensor of the last BuildPictures (its options' SensorModel).
  TSensorModel GetSensorModel() const { return FSensor->GetModel(); }
  TSensor& Sensor() { return *FSensor; }
  const TSensor& Sensor() const { return *FSensor; }

  // 24-bit colour map handed to NOAA processing; not owned.
  const TExtBitmap* TempToColourLookup() const { return FTempToColourLookup; }
  void SetTempToColourLookup(const TExtBitmap* lookup) { FTempToColourLookup = lookup; }

  // The tracking's state after a stream (unused with the specified line
  // assembly: threshold search, refine, end-of-line watch).
  const TLineTracker& Tracker() const { return FTracker; }
  // Stream samples a raw row spans: the line tracking's rows one line
  // period each, the specified assembly's one sample per column.
  double RowSpan() const { return FTrackedRows ? FTracker.LinePeriod() : double(FMaxLineLength); }

  // The next BuildPictures finishes the main picture on the raw picture
  // itself instead of a copy, and the raw picture is gone after it: for a
  // run that ends with its results. Off by default and after that call.
  void SetFinishOnRawPicture(bool value) { FFinishOnRawPicture = value; }

  // Width of the finished picture; a decode run sets 554 for Okean.
  int32_t ImageWidth() const { return FImageWidth; }
  void SetImageWidth(int32_t width) { FImageWidth = width; }
  // Matched sampling: each stream's row samples are integrated over one
  // picture element, RXSampleRate / (lines per second x ImageWidth)
  // samples (an APT word for NOAA). Off by default.
  bool MatchedSampling() const { return FMatchedSampling; }
  void SetMatchedSampling(bool value) { FMatchedSampling = value; }
  float SyncThreshold() const { return FSyncThreshold; }
  int32_t SyncWindow() const { return FSyncWindow; }
  TScanState ScanState() const { return FScanState; }
  uint32_t DecodeTime() const { return FDecodeTime; }  // ms, stream start to end
  uint32_t FinishTime() const { return FFinishTime; }  // ms of the last BuildPictures

  // NOAA processing's results of the last BuildPictures.
  const TNoaaResults& NoaaResults() const { return FNoaa; }
  int32_t RecordCount() const { return int32_t(FNoaa.Records.size()); }
  const TNoaaLineStats* Records() const { return FNoaa.Records.empty() ? nullptr : FNoaa.Records.data(); }
  int32_t MinuteMarkerLine() const { return FNoaa.MinuteMarkerLine; }
  int32_t FirstCleanLine() const { return FNoaa.FirstCleanLine; }

  void ConfigureBuffers() override;
  // Allocates the raw picture for ExpectedSamples (with the line tracking
  // two rows more, so that the last line of a recording does not land on
  // the row that takes the lines beyond the picture) and starts the sync
  // search.
  void StreamStart() override;
  // With the line tracking, scans the look-ahead kept back and gives every
  // line that ends in the recording its row. Divides the average line by
  // the rows the stream's length gives, and trims the raw picture to the
  // rows written (an even count) and the longest line.
  void StreamEnd() override;

  // Finishes the pictures of the last run with the given options (their
  // gamma kept within MinGamma .. MaxGamma, FinishingGamma): for NOAA (at
  // least 60 rows) NOAA processing fills the channel, false-colour and
  // temperature pictures; for Meteosat (at least 800 rows) the header line
  // is logged; and, when a main picture is given and the raw picture has at
  // least 60 rows, the main picture is built on a copy of the raw picture,
  // which itself never changes, so the call can be repeated. True when the
  // main picture was built. Every pointer may be null.
  bool BuildPictures(const TDecoderOptions& options, TExtBitmap* mainPicture,
                     TExtBitmap* channelAPicture, TStatisticsLog* log,
                     TGreyTemperatures* greyTemperatures, TExtBitmap* temperaturePicture,
                     TExtBitmap* falseColourPicture, TExtBitmap* channelBPicture);

  // Takes an 8-bit NOAA picture (each pixel x 64) as the raw picture, for
  // reprocessing a saved picture. Refuses (false, nothing changed) a picture
  // that is absent, not 8-bit, of width 0 or under 60 rows.
  bool LoadRawPicture(const TExtBitmap* picture);

protected:
  void ScanSamples(const SCplx* samples, int32_t count) override;

private:
  // One step of each scan state from position index of the scan call;
  // return the index of the next position to examine.
  int32_t SearchStep(const SCplx* samples, int32_t index, int32_t count);
  int32_t RefineStep(const SCplx* samples, int32_t index, int32_t count);
  int32_t CollectStep(const SCplx* samples, int32_t index, int32_t count);
  int32_t WatchStep(const SCplx* samples, int32_t index, int32_t count);
  // The SICH sync must be an 11 ms high pulse with low signal before it and
  // for at least half a template after it.
  bool SichPulseAt(const SCplx* position, int32_t positionsLeft) const;
  // A line begins at the stream position of the store index `first`.
  void StartLine(int32_t first);
  // The tracking's scan of count positions.
  void TrackSamples(const SCplx* samples, int32_t count);
  TFinishSettings FinishSettings(const TDecoderOptions& options) const;
  void BuildMainPicture(TExtBitmap& mainPicture, const TDecoderOptions& options,
                        TStatisticsLog* log);
  // NOAA processing of the raw picture (NoaaHandOff.cpp).
  // picture: the raw picture, or its lines resampled to NOAA's width.
  // keepRaw: it is needed afterwards (a long one then waits in a scratch
  // file while the products are made); else it is freed once read.
  void HandOffToNoaa(TIplImagePtr& picture, const TNoaaOptions& options,
                     TExtBitmap* channelAPicture, TStatisticsLog* log,
                     TGreyTemperatures* greyTemperatures, TExtBitmap* temperaturePicture,
                     TExtBitmap* falseColourPicture, TExtBitmap* channelBPicture, bool keepRaw);

  TScanState FScanState = ssSearch;
  int32_t FSyncWindow = 0;  // end-of-line watch window, samples
  float FSyncThreshold = 0.6f;
  uint32_t FStartTick = 0;  // ms
  uint32_t FDecodeTime = 0;
  uint32_t FFinishTime = 0;
  TDecodeParameters FDecodeParameters = dpMeteor;
  int32_t FImageWidth = 0;
  const TExtBitmap* FTempToColourLookup = nullptr;
  TNoaaResults FNoaa;  // of the last BuildPictures
  bool FFinishOnRawPicture = false;
  double FLineStart = 0;  // stream position of the current line's first sample
  bool FMatchedSampling = false;
  bool FTrackedRows = false;  // the raw picture's rows came from the line tracking
  bool FTrackingLocked = false;  // progress: the tracking has found the sync
  TLineTracker FTracker;
  std::unique_ptr<TSensor> FSensor;
};

// The gamma the finishing applies for an option's gamma: within MinGamma ..
// MaxGamma, NaN taken as the lower limit.
float FinishingGamma(float gamma);

// Milliseconds of the monotonic clock, wrapping like a tick count.
uint32_t TickCountMs();
