#include "decoder/SignalVideoDecode.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "decoder/BlockSlicer.h"
#include "formats/DecodeFormats.h"
#include "decoder/LevelCorrection.h"
#include "decoder/MeteosatHeader.h"
#include "decoder/ParkedPicture.h"
#include "decoder/PictureFinishing.h"
#include "decoder/PictureGeometry.h"
#include "picture/BMPExtImage.h"

// The count wraps after about 49.7 days, but the unsigned difference of two readings stays right
// across one wrap.
uint32_t TickCountMs() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

namespace {

// Start value of the peak in a watch: any correlation beats it.
constexpr float PeakReset = -1e10f;
// A raw picture needs this many rows to be reloaded or finished.
constexpr int MinPictureRows = 60;
// The Meteosat header is read only from pictures of at least this many rows.
constexpr int MeteosatHeaderRows = 800;
// A reloaded 8-bit picture is put on the raw picture's scale.
constexpr int ReloadShift = 6;
// Progress report every this many lines once the sync is followed.
constexpr int LinesPerReport = 20;
// A NOAA line opens with four black words before the sync A burst.
constexpr double NoaaSyncLeadWords = 4;
// Rows allocated beyond the stream's nominal count for the line tracking.
constexpr int32_t TrackingSpareRows = 2;

// Lines kept back to be listed later, in their order.
class TDeferredLog final : public TStatisticsLog {
public:
  void Add(const std::string& line) override { FLines.push_back({line, false}); }
  void Warn(const std::string& line) override { FLines.push_back({line, true}); }
  void AppendTo(TStatisticsLog& log) const {
    for (const auto& [line, warning] : FLines) warning ? log.Warn(line) : log.Add(line);
  }

private:
  std::vector<std::pair<std::string, bool>> FLines;
};

}  // namespace

// ---------------------------------------------------------------------------
// TCustomVideoDecoder

TCustomVideoDecoder::TCustomVideoDecoder(std::string name)
    : TSignalProcessor(std::move(name)), FHistogram(new int32_t[HistogramBins]()) {
  FSyncFrequency = 256;
  FLinesPerSecond = 2;
  Prepare(NominalRate, TStreamOptions{});
}

TCustomVideoDecoder::~TCustomVideoDecoder() = default;

void TCustomVideoDecoder::Prepare(int32_t rate, const TStreamOptions& options) {
  FStreamOptions = options;
  FRXSampleRate = rate;
  ConfigureBuffers();
}

float FinishingGamma(float gamma) {
  // Written so that NaN lands on the lower limit.
  return gamma >= MinGamma ? std::min(gamma, MaxGamma) : MinGamma;
}

// Everything here is derived from the rate, the line rate and the sync, so it has to run again
// whenever one of them changes.
void TCustomVideoDecoder::ConfigureBuffers() {
  if (FRXSampleRate <= 0) return;
  const int32_t rate = FRXSampleRate;

  FSamplesPerLine = ::SamplesPerLine(rate, FLinesPerSecond);
  FLineBuffer.assign(size_t(FSamplesPerLine), 0.0f);
  FLineFill = 0;
  FLineRemaining = FSamplesPerLine;

  FStoreCapacity = ::StoreCapacity(rate);
  FStore.assign(size_t(FStoreCapacity), SCplx{});
  FStoreFill = 0;
  FStoreBase = 0;

  FTemplateLength = SyncTemplateLength(rate, FSyncCycles, FSyncFrequency);
  // This many samples stay in the store after a scan, so that a template laid on the last scanned
  // position still finds samples under its whole length.
  FKeepBack = 2 * FTemplateLength;
  FSyncTemplate.assign(size_t(FTemplateLength), 0.0f);
  FillToneTemplate(FSyncTemplate.data(), FTemplateLength, FSyncCycles, FSyncFrequency, rate);
}

void TCustomVideoDecoder::ProcessBlock(SCplx* block, int32_t count) {
  if (FStore.empty()) ConfigureBuffers();
  if (FStore.empty() || !block || count <= 0) return;
  int32_t valid;
  {
    TStageTimer timer(*this);
    valid = ValidSampleCount(block, count);
    // The line tracking reads no sliced values: im may carry its sync envelope.
    if (!FSyncEnvelopeBeside || FStreamOptions.SpecifiedDecoding) SliceBlock(block, valid);
    FSpanIntegrator.Process(block, valid);
    // The silence after the recording only flushed the chain's filters.
    const int32_t kept = int32_t(std::clamp<int64_t>(FRecordingEnd - FReceived, 0, valid));
    FReceived += valid;
    StoreAndScan(block, kept);
    valid = kept;
  }
  FSamplesLeft -= valid;
  if (ExpectedSamples() > 0) {
    const int64_t percent = 100 - int64_t(FSamplesLeft) * 100 / ExpectedSamples();
    FPercentDone = int32_t(std::clamp<int64_t>(percent, 0, 100));
  }
}

// Fills the store, scans all but the keep-back and moves the keep-back to the front, until the
// block is used up. With a keep-back of 200 and 1000 samples stored, 800 are scanned, 200 move and
// FStoreBase rises by 800, so it stays the stream position of the store's first sample.
void TCustomVideoDecoder::StoreAndScan(const SCplx* block, int32_t n) {
  int32_t done = 0;
  while (done < n) {
    const int32_t take = std::min(n - done, FStoreCapacity - FStoreFill);
    if (take <= 0) break;  // only a store no larger than its keep-back (rates of a few Hz)
    std::copy(block + done, block + done + take, FStore.data() + FStoreFill);
    FStoreFill += take;
    done += take;
    if (FStoreFill > FKeepBack) {
      ScanSamples(FStore.data(), FStoreFill - FKeepBack);
      // The two ranges overlap when the keep-back is more than half of the fill, so a plain copy
      // would not do.
      std::memmove(FStore.data(), FStore.data() + (FStoreFill - FKeepBack),
                   size_t(FKeepBack) * sizeof(SCplx));
      FStoreBase += FStoreFill - FKeepBack;
      FStoreFill = FKeepBack;
    }
  }
}

void TCustomVideoDecoder::WriteLine(const float* line, int32_t count, double start) {
  if (!FRawPicture || !line || FLineCount >= FRawPicture->height) return;
  // The repeatedly overwritten last row keeps the start of its last line.
  FRowStarts.resize(size_t(FLineCount) + 1);
  // Must precede the writing of the row, which moves FLineCount on.
  FRowStarts[size_t(FLineCount)] = start;
  WriteLine(line, count);
}

// Adds one line to the raw picture, the histogram and the average line together. The count is cut
// to the shortest of the line, the row and the average line, so a longer line loses its end.
void TCustomVideoDecoder::WriteLine(const float* line, int32_t count) {
  if (!FRawPicture || !line || FLineCount >= FRawPicture->height) return;
  count = std::min({count, FRawPicture->width, int32_t(FAverageLine.size())});
  if (count <= 0) return;
  FMaxLineLength = std::max(FMaxLineLength, count);

  uint16_t* row = Row16(*FRawPicture, FLineCount);
  // Values are rounded and clipped to 0 .. 65535, so negative samples become 0.
  nspsbFloatToInt(line, row, count, 16, NSP_UnsignedRoundClip);
  // A quarter of the lines feeds the histogram, and values beyond its last bin are left out.
  if (FLineCount % 4 == 0) {
    for (int32_t i = 0; i < count; ++i)
      if (row[i] < HistogramBins) ++FHistogram[row[i]];
  }
  // The unclipped samples are summed here; StreamEnd turns the sums into the average.
  nspsbAdd2(line, FAverageLine.data(), count);
  if (FLineCount < FRawPicture->height - 1) ++FLineCount;
}

// ---------------------------------------------------------------------------
// TSatelliteVideoDecoder

TSatelliteVideoDecoder::TSatelliteVideoDecoder(std::string name)
    : TCustomVideoDecoder(std::move(name)), FSensor(std::make_unique<TSensor>()) {
  FSyncFrequency = 256;
  SetDecodeParameters(dpMeteor);
}

TSatelliteVideoDecoder::~TSatelliteVideoDecoder() = default;

// Replaces the sync threshold along with the rest and empties the store. The fields must be set
// before ConfigureBuffers, which builds the template and the tracker's geometry from them.
void TSatelliteVideoDecoder::SetDecodeParameters(TDecodeParameters format) {
  const TDecodeFormatRow& row = DecodeFormatRow(format);
  FDecodeParameters = format;
  FLinesPerSecond = row.LinesPerSecond;
  FSyncFrequency = row.SyncFrequency;
  FSyncCycles = row.SyncCycles;
  FImageWidth = row.ImageWidth;
  FSyncThreshold = row.SyncThreshold;
  ConfigureBuffers();
}

void TSatelliteVideoDecoder::ConfigureBuffers() {
  TCustomVideoDecoder::ConfigureBuffers();
  if (FRXSampleRate <= 0) return;
  // The store was emptied, so a line in progress cannot continue.
  FScanState = ssSearch;
  if (FDecodeParameters == dpSich) {
    FTemplateLength = SichTemplateLength(FRXSampleRate);
    FKeepBack = 2 * FTemplateLength;
    FSyncTemplate.assign(size_t(FTemplateLength), 0.0f);
    FillSichTemplate(FSyncTemplate.data(), FTemplateLength);
    FSyncThreshold = DecodeFormatRow(dpSich).SyncThreshold;
  }
  TLineTracker::TGeometry geometry;
  geometry.SyncTemplate = FSyncTemplate;
  geometry.LinePeriod = double(FRXSampleRate) / FLinesPerSecond;
  geometry.RowLength = FSamplesPerLine;
  geometry.CycleSamples =
      FSyncCycles > 1 && FDecodeParameters != dpSich ? double(FRXSampleRate) / FSyncFrequency : 0.0;
  geometry.SyncLead =
      FDecodeParameters == dpNOAAapt ? NoaaSyncLeadWords * double(FRXSampleRate) / AptWordsPerSecond : 0.0;
  geometry.SyncStart = SyncStartInTemplate(FTemplateLength, FRXSampleRate, FDecodeParameters == dpSich,
                                           FSyncCycles, FSyncFrequency);
  FTracker.Configure(std::move(geometry));
  FTracker.SetRowSink([this](const float* row, int32_t count, double start) {
    WriteLine(row, count, start);
    if (FLineCount % LinesPerReport == 0) Report(psRunning, FPercentDone, "Processing wave file");
  });
}

void TSatelliteVideoDecoder::StreamStart() {
  if (FStore.empty()) ConfigureBuffers();
  // Samples kept back from an earlier stream belong to another recording.
  FStoreFill = 0;
  FStoreBase = 0;
  FSyncWindow = SyncWatchWindow(FRXSampleRate, FSyncCycles, FSyncFrequency,
                                FStreamOptions.TapeInput);
  SetSampleSpan(FMatchedSampling && FImageWidth > 0
                    ? double(FRXSampleRate) / (double(FLinesPerSecond) * FImageWidth)
                    : 0.0);
  FPercentDone = 0;
  FSamplesLeft = ExpectedSamples();
  FReceived = 0;
  FRecordingEnd = FChainDelay >= 0
                      ? int64_t(ExpectedSamples()) + FChainDelay + FSpanIntegrator.Delay()
                      : INT64_MAX;

  const int32_t rows = RawPictureRows(FRXSampleRate, FLinesPerSecond, ExpectedSamples());
  const int32_t width = RawPictureWidth(FRXSampleRate, FLinesPerSecond);
  FNominalRows = rows;
  FRawPicture.reset();
  FRawFromPicture = false;
  const bool tracking = !FStreamOptions.SpecifiedDecoding;
  FRawPicture = CreateGrey16(width, rows > 0 && tracking ? rows + TrackingSpareRows : rows, true);

  FLineCount = 0;
  FMaxLineLength = 0;
  FRowStarts.clear();
  FRowStarts.reserve(size_t(std::max(rows, 0)));
  FAverageLine.assign(size_t(std::max(width, 0)), 0.0f);
  std::fill(FLineBuffer.begin(), FLineBuffer.end(), 0.0f);
  Report(psStarting, 0, "Scanning for sync");
  std::fill_n(FHistogram.get(), HistogramBins, 0);

  TSignalProcessor::StreamStart();
  FStartTick = TickCountMs();
  FScanState = ssSearch;
  FTracker.Reset();
  FTrackingLocked = false;
  FTrackedRows = tracking;
}

void TSatelliteVideoDecoder::StreamEnd() {
  FDecodeTime = TickCountMs() - FStartTick;
  if (!FStreamOptions.SpecifiedDecoding) {
    // The look-ahead kept back holds the recording's last positions.
    if (FStoreFill > 0) {
      TrackSamples(FStore.data(), FStoreFill);
      FStoreBase += FStoreFill;
      FStoreFill = 0;
    }
    FTracker.Flush();
  }
  if (FRawPicture) {
    nspsbMpy1(1.0f / float(std::max(FNominalRows, 1)), FAverageLine.data(), int(FAverageLine.size()));
    FLineCount -= FLineCount % 2;
    // In place: a cropped copy would hold the picture twice for a moment.
    if (!ShrinkToTopLeft(*FRawPicture, FMaxLineLength, FLineCount)) FRawPicture.reset();
    FRowStarts.resize(FRawPicture ? size_t(FLineCount) : 0);
  }
  TSignalProcessor::StreamEnd();
}

void TSatelliteVideoDecoder::TrackSamples(const SCplx* samples, int32_t count) {
  if (!FTrackingLocked) Report(psRunning, FPercentDone, "Scanning for sync");
  const float* sync = FSyncEnvelopeBeside ? &samples[0].im : &samples[0].re;
  FTracker.Push(&samples[0].re, sync, 2, count, StreamPosition(0));
  if (!FTrackingLocked && FTracker.Locked()) {
    FTrackingLocked = true;
    Report(psRunning, FPercentDone, "Refining sync");
  }
}

void TSatelliteVideoDecoder::ScanSamples(const SCplx* samples, int32_t count) {
  if (!FStreamOptions.SpecifiedDecoding) {
    TrackSamples(samples, count);
    return;
  }
  if (FScanState == ssSearch) Report(psRunning, FPercentDone, "Scanning for sync");
  int32_t index = 0;
  while (index < count) {
    switch (FScanState) {
      case ssSearch: index = SearchStep(samples, index, count); break;
      case ssRefine: index = RefineStep(samples, index, count); break;
      case ssCollect: index = CollectStep(samples, index, count); break;
      case ssWatch: index = WatchStep(samples, index, count); break;
    }
  }
}

// Stops at the first position above the threshold, which need not be the best one; its correlation
// becomes the peak that RefineStep tries to beat.
int32_t TSatelliteVideoDecoder::SearchStep(const SCplx* samples, int32_t index, int32_t count) {
  const bool sich = FDecodeParameters == dpSich;
  for (; index < count; ++index) {
    const float correlation = Correlation(samples + index);
    if (correlation > FSyncThreshold && (!sich || SichPulseAt(samples + index, count - index))) {
      FPeak = correlation;
      FScanState = ssRefine;
      Report(psRunning, FPercentDone, "Refining sync");
      return index + 1;
    }
  }
  return count;
}

bool TSatelliteVideoDecoder::SichPulseAt(const SCplx* position, int32_t positionsLeft) const {
  const int32_t length = FTemplateLength;
  // The last probe lies near 9/6 of the template, so a pulse too close to the end of the scanned
  // stretch is refused. Below 12 samples the first probe would fall before the position itself.
  if (positionsLeft < 5 * length / 3 || length / 6 < 2) return false;
  // Sixths of the template: low at 1/6 and 3/6, high at 5/6, low again at
  // 7/6 and 9/6; two samples early to stay clear of the edges.
  constexpr struct {
    int sixths;
    bool high;
  } Probes[] = {{1, false}, {3, false}, {5, true}, {7, false}, {9, false}};
  for (const auto& probe : Probes) {
    // For a template of 360 samples the probes read offsets 58, 178, 298, 418 and 538.
    const float sliced = position[probe.sixths * length / 6 - 2].im;
    if ((sliced > 0.0f) != probe.high) return false;
  }
  return true;
}

// Climbs while the correlation rises or holds, and takes the first fall as the sign that the peak
// is past. With 5, 7, 9, 8 at positions 10 to 13, the best is 12 and the line starts at 14.
int32_t TSatelliteVideoDecoder::RefineStep(const SCplx* samples, int32_t index, int32_t count) {
  for (; index < count; ++index) {
    const float correlation = Correlation(samples + index);
    if (correlation >= FPeak) {
      FPeak = correlation;
    } else {
      // The previous position was the best match; this one is skipped.
      StartLine(index + 1);
      return index + 1;
    }
  }
  return count;
}

// The start is turned into a stream position at once, because the index loses its meaning when the
// store is shifted. Resetting the peak lets the first watched position count as a rise.
void TSatelliteVideoDecoder::StartLine(int32_t first) {
  FLineStart = double(StreamPosition(first));
  FLineRemaining = FSamplesPerLine;
  FLineFill = 0;
  FPeak = PeakReset;
  FRiseCount = 0;
  FScanState = ssCollect;
}

// Copies the bulk of the line without correlating. With 5512 samples remaining and a window of 100
// it takes 5413, and the 99 left over are watched one by one.
int32_t TSatelliteVideoDecoder::CollectStep(const SCplx* samples, int32_t index, int32_t count) {
  // Positions until fewer than FSyncWindow samples of the line remain, at
  // least the one at index.
  const int32_t untilWatch = std::max(1, FLineRemaining - FSyncWindow + 1);
  const int32_t take = std::min(count - index, untilWatch);
  // With a window of 0 one position more than the line holds is taken; leaving it out of the copy
  // keeps the line buffer from being overrun.
  const int32_t stored = std::max(0, std::min(take, FLineRemaining));
  nspcbReal(samples + index, FLineBuffer.data() + FLineFill, stored);
  FLineFill += stored;
  FLineRemaining -= take;
  if (FLineRemaining < FSyncWindow) FScanState = ssWatch;
  return index + take;
}

// Looks for the next sync while still collecting the end of the line. Once the line is full,
// positions are correlated but no longer stored.
int32_t TSatelliteVideoDecoder::WatchStep(const SCplx* samples, int32_t index, int32_t) {
  if (FLineRemaining > 0) {
    FLineBuffer[size_t(FLineFill++)] = samples[index].re;
    --FLineRemaining;
  }
  const float correlation = Correlation(samples + index);
  // The limit on the rises ends the line even if the correlation never falls, after at most
  // FSyncWindow + 1 accepted positions.
  if (correlation >= FPeak && FRiseCount <= FSyncWindow) {
    FPeak = correlation;
    ++FRiseCount;
    return index + 1;
  }
  // The correlation fell: the next line's burst began one position ago.
  WriteLine(FLineBuffer.data(), FSamplesPerLine, FLineStart);
  if (FLineCount % LinesPerReport == 0) Report(psRunning, FPercentDone, "Processing wave file");
  // A line cut short by an early sync is still written at full length, so its missing end must
  // read as 0 and not as the line before.
  std::fill(FLineBuffer.begin(), FLineBuffer.end(), 0.0f);
  StartLine(index + 1);
  return index + 1;
}

bool TSatelliteVideoDecoder::LoadRawPicture(const TExtBitmap* picture) {
  if (!picture || picture->Width() == 0 || picture->Height() < MinPictureRows ||
      picture->PixelFormat() != pf8bit)
    return false;
  const int32_t rows = picture->Height() - picture->Height() % 2;
  const int32_t width = picture->Width();
  TIplImagePtr raw = CreateGrey16(width, rows, false);
  if (!raw) return false;

  // The average line is rebuilt from the loaded rows so that it always
  // covers the raw picture that the finishing reads.
  std::vector<double> sums(size_t(width), 0.0);
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* source = picture->ScanLine(r);
    uint16_t* target = Row16(*raw, r);
    for (int32_t x = 0; x < width; ++x) {
      target[x] = uint16_t(source[x] << ReloadShift);
      sums[size_t(x)] += target[x];
    }
  }
  std::vector<float> average(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) average[size_t(x)] = float(sums[size_t(x)] / rows);

  FRawPicture = std::move(raw);
  FRawFromPicture = true;
  FAverageLine = std::move(average);
  FRowStarts.clear();  // a saved picture does not say where its lines began
  FTrackedRows = false;
  FLineCount = rows;
  FMaxLineLength = width;
  SetDecodeParameters(dpNOAAapt);
  return true;
}

// ---------------------------------------------------------------------------
// Picture finishing

bool TSatelliteVideoDecoder::BuildPictures(const TDecoderOptions& options,
                                           TExtBitmap* mainPicture, TExtBitmap* channelAPicture,
                                           TStatisticsLog* log,
                                           TGreyTemperatures* greyTemperatures,
                                           TExtBitmap* temperaturePicture,
                                           TExtBitmap* falseColourPicture,
                                           TExtBitmap* channelBPicture) {
  FStartTick = TickCountMs();
  FNoaa = TNoaaResults{};
  TDecoderOptions finishing = options;
  finishing.Gamma = FinishingGamma(options.Gamma);
  FSensor->SetModel(finishing.SensorModel);
  const int32_t rows = FRawPicture ? FRawPicture->height : 0;
  const bool noaa = FRawPicture && rows >= MinPictureRows && FDecodeParameters == dpNOAAapt;
  const bool main = mainPicture && FRawPicture && rows >= MinPictureRows;
  bool built = false;
  // A main picture that consumes a long raw picture goes first, and leaves a
  // copy in a scratch file for the NOAA products, which free it once they
  // have read it: their working pictures are never held beside the raw
  // picture. The statistics keep their order: NOAA's lines, then the main
  // picture's.
  TParkedPicture copy;
  std::string reason;
  if (noaa && main && FFinishOnRawPicture && copy.Copy(*FRawPicture, {}, reason)) {
    TDeferredLog mainLines;
    BuildMainPicture(*mainPicture, finishing, log ? &mainLines : nullptr);
    built = true;
    // NOAA processing takes its lines at their width as they are.
    TIplImagePtr lines = copy.RestoreInBands(
        [&](const IplImage& band) { return ResampleNoaaLines(band, finishing.LargeImage); }, reason);
    if (lines)
      HandOffToNoaa(lines, finishing, channelAPicture, log, greyTemperatures, temperaturePicture,
                    falseColourPicture, channelBPicture, false);
    else if (log)
      log->Warn("No NOAA products: " + reason);
    FRawPicture.reset();
    if (log) mainLines.AppendTo(*log);
  } else {
    if (noaa)
      HandOffToNoaa(FRawPicture, finishing, channelAPicture, log, greyTemperatures,
                    temperaturePicture, falseColourPicture, channelBPicture, true);
    if (FRawPicture && rows >= MeteosatHeaderRows && FDecodeParameters == dpMeteosat && log)
      log->Add("Meteosat header: " + PrintableHeader(DecodeMeteosatHeader(*FRawPicture, FRXSampleRate)));
    if (main && FRawPicture) {
      BuildMainPicture(*mainPicture, finishing, log);
      built = true;
    }
  }
  FFinishOnRawPicture = false;
  FFinishTime = TickCountMs() - FStartTick;
  Report(psEnding, 0, "");
  return built;
}

TFinishSettings TSatelliteVideoDecoder::FinishSettings(const TDecoderOptions& options) const {
  TFinishSettings settings;
  static_cast<TDecoderOptions&>(settings) = options;
  settings.Format = FDecodeParameters;
  settings.Rate = FRXSampleRate;
  settings.SyncCycles = FSyncCycles;
  settings.SyncFrequency = FSyncFrequency;
  settings.ImageWidth = FImageWidth;
  settings.TrackedRows = FTrackedRows;
  return settings;
}

void TSatelliteVideoDecoder::BuildMainPicture(TExtBitmap& mainPicture,
                                              const TDecoderOptions& options,
                                              TStatisticsLog* log) {
  mainPicture.SetSize(0, 0);
  TIplImagePtr work = FFinishOnRawPicture ? std::move(FRawPicture) : CloneImage(*FRawPicture);
  if (!work) return;
  // The average line covers the raw picture after a stream or a reload; any
  // shortfall (a picture changed behind the decoder's back) reads as 0.
  std::vector<float> padded;
  const float* average = FAverageLine.data();
  if (int32_t(FAverageLine.size()) < work->width) {
    padded = FAverageLine;
    padded.resize(size_t(work->width), 0.0f);
    average = padded.data();
  }
  const TFinishSettings settings = FinishSettings(options);
  const TFinishProgress progress = [this](int percent, const std::string& message) {
    Report(psRunning, percent, message);
  };
  const bool flat = CorrectLevels(work, average, settings, log, progress);
  if (!work) return;
  FinishGeometryAndOutput(std::move(work), flat, settings, mainPicture, progress);
}
