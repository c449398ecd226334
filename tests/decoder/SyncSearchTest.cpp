#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "EnvelopeSignal.h"
#include "decoder/BlockSlicer.h"
#include "formats/DecodeFormats.h"
#include "decoder/SignalVideoDecode.h"
#include "decoder/SyncTemplates.h"

namespace {

using namespace decodertest;

// ---------------------------------------------------------------------------
// Slicing and correlation

std::vector<SCplx> Block(const std::vector<float>& values) {
  std::vector<SCplx> block;
  for (float v : values) block.push_back({v, 0.0f});
  return block;
}

TEST(BlockSlicer, HandComputedLevel) {
  // mean 4; s = 3.5, 4.0625, 3.5546875, 4.1103515625; level = (3.5 + 4.1103515625) / 2.
  auto block = Block({0, 8, 0, 8});
  EXPECT_FLOAT_EQ(SliceBlock(block.data(), 4), 3.80517578125f);
  EXPECT_EQ(block[0].im, -1.0f);
  EXPECT_EQ(block[1].im, 1.0f);
  EXPECT_EQ(block[2].im, -1.0f);
  EXPECT_EQ(block[3].im, 1.0f);
}

TEST(BlockSlicer, ConstantBlockSlicesLow) {
  for (float value : {0.0f, 0.1f, 12345.678f, -3.25f, 65535.0f}) {
    std::vector<SCplx> block(8192, SCplx{value, 7.0f});
    EXPECT_EQ(SliceBlock(block.data(), 8192), value);
    for (const auto& e : block) ASSERT_EQ(e.im, -1.0f) << value;
  }
}

// The level exactly as written: the mean summed in single precision and
// s = (7 s + v) / 8.
float ReferenceLevel(const std::vector<SCplx>& block) {
  float sum = 0;
  for (const auto& e : block) sum += e.re;
  const float mean = sum / float(block.size());
  float s = mean, lo = mean, hi = mean;
  for (const auto& e : block) {
    s = (7 * s + e.re) / 8;
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  return (lo + hi) / 2;
}

TEST(BlockSlicer, MatchesTheLiteralFormulaOverASeededSweep) {
  std::mt19937 rng(20240611);
  for (int n : {1, 2, 3, 7, 100, 4095, 8192, 9000}) {
    for (float offset : {0.0f, 3000.0f}) {
      std::uniform_real_distribution<float> value(offset, offset + 10000.0f);
      std::vector<SCplx> block(static_cast<size_t>(n));
      for (auto& e : block) e.re = value(rng);
      // The fast level sums the mean in double and runs the recursion as
      // s + (v - s) / 8; both differ from the literal single-precision form
      // only by rounding: a float sum of 9000 values drifts by well under
      // 1e-5 of the range, and the contracting recursion forgets its errors.
      EXPECT_NEAR(SlicingLevel(block.data(), n), ReferenceLevel(block), 1e-5 * 10000 + 1e-3)
          << n << " " << offset;
    }
  }
}

TEST(TemplateCorrelation, MatchesASlowSumOverASeededSweep) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> sign(0, 1);
  for (int length : {1, 5, 8, 9, 74, 91, 363, 602}) {
    std::vector<SCplx> samples(static_cast<size_t>(length));
    std::vector<float> sync(static_cast<size_t>(length));
    FillToneTemplate(sync.data(), length, 7, 1040, 11025);
    for (auto& e : samples) e.im = sign(rng) ? 1.0f : -1.0f;
    double slow = 0;
    for (int i = 0; i < length; ++i) slow += double(samples[size_t(i)].im) * sync[size_t(i)];
    // Single-precision partial sums of at most 602 terms of magnitude <= 1.
    EXPECT_NEAR(TemplateCorrelation(samples.data(), sync.data(), length), slow / length, 1e-6)
        << length;
  }
  EXPECT_EQ(TemplateCorrelation(nullptr, nullptr, 0), 0.0f);
}

TEST(TemplateCorrelation, PerfectMatchScores) {
  // A square wave in phase with the sine template scores 2/pi; the SICH step
  // matched exactly scores 1.
  const int length = 1000;
  std::vector<float> sync(length);
  FillToneTemplate(sync.data(), length, 10, 110, 11000);
  std::vector<SCplx> square(length);
  for (int i = 0; i < length; ++i) square[size_t(i)].im = sync[size_t(i)] >= 0 ? 1.0f : -1.0f;
  EXPECT_NEAR(TemplateCorrelation(square.data(), sync.data(), length), 2 / std::numbers::pi, 2e-3);
  FillSichTemplate(sync.data(), length);
  for (int i = 0; i < length; ++i) square[size_t(i)].im = sync[size_t(i)];
  EXPECT_FLOAT_EQ(TemplateCorrelation(square.data(), sync.data(), length), 1.0f);
}

// ---------------------------------------------------------------------------
// Line assembly on hand-made envelopes

TLineSignal NoaaSignal(double firstLineStart) {
  TLineSignal s;
  s.FirstLineStart = firstLineStart;
  return s;
}

// These tests follow the specified line assembly step by step.
struct TNoaaDecoder : TSatelliteVideoDecoder {
  TNoaaDecoder() {
    SetDecodeParameters(dpNOAAapt);
    Prepare(NominalRate, {.SpecifiedDecoding = true});
  }
};

// Every row must begin two samples after its line's sync (the best template
// match), give or take the one sample that sampling the burst edge allows.
void ExpectRowsStartOnTheirSync(const TSatelliteVideoDecoder& decoder, const TLineSignal& signal,
                                int firstLine = 0) {
  const IplImage* raw = decoder.RawPicture();
  ASSERT_NE(raw, nullptr);
  const int column = raw->width / 3;  // well past the sync
  for (int row = 0; row < raw->height; ++row) {
    const int64_t expected = signal.LineStart(firstLine + row) + 2;
    const int64_t start = RowStreamStart(*raw, row, column, expected);
    ASSERT_NEAR(double(start), double(expected), 1.0) << "row " << row;
  }
}

// The sync state machine written out position by position over the whole
// stream, as the decoder's rules read; it shares only the slicing and the
// correlation (tested above) with the decoder. Blocks must fit the store's
// free room, so that each block is one scan call.
std::vector<std::vector<float>> ReferenceLines(const std::vector<float>& env, int32_t blockSize,
                                               TDecodeParameters format, bool tape) {
  TSatelliteVideoDecoder geometry;
  geometry.SetDecodeParameters(format);
  geometry.Prepare(NominalRate, {.TapeInput = tape});
  geometry.SetExpectedSamples(0);
  geometry.StreamStart();
  const int32_t length = geometry.TemplateLength();
  const int32_t perLine = geometry.SamplesPerLine();
  const int32_t window = geometry.SyncWindow();
  const int32_t keepBack = geometry.KeepBack();
  const float threshold = geometry.SyncThreshold();
  const float* sync = geometry.SyncTemplate().data();

  std::vector<SCplx> all;
  for (size_t start = 0; start + size_t(blockSize) <= env.size(); start += size_t(blockSize)) {
    std::vector<SCplx> block(env.begin() + std::ptrdiff_t(start),
                             env.begin() + std::ptrdiff_t(start) + blockSize);
    for (size_t i = 0; i < block.size(); ++i) block[i] = {env[start + i], env[start + i]};
    SliceBlock(block.data(), blockSize);
    all.insert(all.end(), block.begin(), block.end());
  }
  auto corr = [&](int64_t p) { return TemplateCorrelation(all.data() + p, sync, length); };
  auto pulse = [&](int64_t p, int64_t k) {
    if (k < 5 * length / 3) return false;
    return all[size_t(p + length / 6 - 2)].im < 0 && all[size_t(p + 3 * length / 6 - 2)].im < 0 &&
           all[size_t(p + 5 * length / 6 - 2)].im > 0 && all[size_t(p + 7 * length / 6 - 2)].im < 0 &&
           all[size_t(p + 9 * length / 6 - 2)].im < 0;
  };

  enum { Search, Refine, Collect, Watch } state = Search;
  float peak = 0;
  int32_t remaining = 0, fill = 0, rises = 0;
  std::vector<float> line(size_t(perLine), 0.0f);
  std::vector<std::vector<float>> lines;
  auto startLine = [&] {
    remaining = perLine;
    fill = 0;
    peak = -1e10f;
    rises = 0;
    state = Collect;
  };
  int64_t callStart = 0;
  for (int64_t blockEnd = blockSize; blockEnd <= int64_t(all.size()); blockEnd += blockSize) {
    const int64_t callEnd = blockEnd - keepBack;
    for (int64_t p = callStart; p < callEnd; ++p) {
      const int64_t k = callEnd - p;
      switch (state) {
        case Search:
          if (corr(p) > threshold && (format != dpSich || pulse(p, k))) {
            peak = corr(p);
            state = Refine;
          }
          break;
        case Refine:
          if (corr(p) >= peak) peak = corr(p);
          else startLine();
          break;
        case Collect:
          line[size_t(fill++)] = all[size_t(p)].re;
          if (--remaining < window) state = Watch;
          break;
        case Watch:
          if (remaining > 0) {
            line[size_t(fill++)] = all[size_t(p)].re;
            --remaining;
          }
          if (corr(p) >= peak && rises <= window) {
            peak = corr(p);
            ++rises;
          } else {
            lines.push_back(line);
            line.assign(size_t(perLine), 0.0f);
            startLine();
          }
          break;
      }
    }
    callStart = std::max(callStart, callEnd);
  }
  return lines;
}

// Decodes the envelope and compares the trimmed raw picture with the
// reference lines, value for value.
void ExpectDecoderMatchesReference(const std::vector<float>& env, int32_t blockSize,
                                   TDecodeParameters format, bool tape, int32_t minLines) {
  TSatelliteVideoDecoder decoder;
  decoder.SetDecodeParameters(format);
  decoder.Prepare(NominalRate, {.TapeInput = tape, .SpecifiedDecoding = true});
  Decode(decoder, env, blockSize);
  const auto lines = ReferenceLines(env, blockSize, format, tape);
  const int32_t rows = RawPictureRows(11025, decoder.LinesPerSecond(), int64_t(env.size()));
  int32_t kept = std::min<int32_t>(int32_t(lines.size()), rows - 1);
  kept -= kept % 2;
  ASSERT_GE(kept, minLines);
  ASSERT_NE(decoder.RawPicture(), nullptr);
  const IplImage& raw = *decoder.RawPicture();
  ASSERT_EQ(raw.height, kept);
  ASSERT_EQ(raw.width, decoder.SamplesPerLine());
  for (int32_t r = 0; r < kept; ++r)
    for (int32_t c = 0; c < raw.width; ++c)
      ASSERT_EQ(Row16(raw, r)[c], uint16_t(std::nearbyint(lines[size_t(r)][size_t(c)])))
          << "row " << r << " column " << c;
}

TEST(SyncSearch, DecoderMatchesAPositionByPositionReference) {
  struct TCase {
    const char* name;
    TDecodeParameters format;
    int32_t linesPerSecond, frequency, cycles;
    TSyncShape shape;
    double firstLine;
    int32_t blockSize;
    bool tape;
    int32_t trueRate = 11025;
  };
  const TCase cases[] = {
      {"NOAA mid-line", dpNOAAapt, 2, 1040, 7, TSyncShape::Burst, 0.23, 8192, false},
      {"NOAA small blocks", dpNOAAapt, 2, 1040, 7, TSyncShape::Burst, 0.05, 3000, false},
      {"NOAA tape window", dpNOAAapt, 2, 1040, 7, TSyncShape::Burst, 0.31, 8192, true},
      {"Meteor", dpMeteor, 2, 256, 12, TSyncShape::Burst, 0.7, 8192, false},
      {"Meteosat", dpMeteosat, 4, 840, 7, TSyncShape::Burst, 0.12, 8192, false},
      {"SICH", dpSich, 4, 45, 1, TSyncShape::SichPulse, 1.3, 8192, false},
      // Lines longer and shorter than the decoder expects: the watch runs to
      // its limit, or ends at once, on every line.
      {"NOAA slow lines", dpNOAAapt, 2, 1040, 7, TSyncShape::Burst, 0.2, 8192, false, 11040},
      {"NOAA fast lines", dpNOAAapt, 2, 1040, 7, TSyncShape::Burst, 0.2, 8192, false, 11010},
      {"SICH slow lines", dpSich, 4, 45, 1, TSyncShape::SichPulse, 0.4, 8192, false, 11100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLineSignal signal;
    signal.LinesPerSecond = c.linesPerSecond;
    signal.SyncFrequency = c.frequency;
    signal.SyncCycles = c.cycles;
    signal.Shape = c.shape;
    signal.FirstLineStart = c.firstLine;
    signal.Rate = c.trueRate;
    ExpectDecoderMatchesReference(MakeEnvelope(signal, 12 * 11025), c.blockSize, c.format, c.tape,
                                  20);
  }
}

TEST(SyncSearch, StreamStartingMidLineGivesRowsOpeningOnTheBurst) {
  const TLineSignal signal = NoaaSignal(0.23);
  TNoaaDecoder decoder;
  Decode(decoder, MakeEnvelope(signal, 20 * 11025));
  EXPECT_EQ(decoder.MaxLineLength(), 5512);
  // 39 whole lines follow the first burst; the last has no burst to end it.
  EXPECT_EQ(decoder.LineCount(), 38);
  ExpectRowsStartOnTheirSync(decoder, signal);
}

TEST(SyncSearch, ThirtySecondsOfNoaaAllocateSixtyRowsAndTrimToTheLine) {
  const TLineSignal signal = NoaaSignal(0.0);
  const auto env = MakeEnvelope(signal, 30 * 11025);
  TNoaaDecoder decoder;
  decoder.SetExpectedSamples(30 * 11025);
  decoder.StreamStart();
  ASSERT_NE(decoder.RawPicture(), nullptr);
  EXPECT_EQ(decoder.RawPicture()->width, 6064);
  EXPECT_EQ(decoder.RawPicture()->height, 60);
  EXPECT_EQ(decoder.AverageLine().size(), 6064u);

  Feed(decoder, env, 8192);
  decoder.StreamEnd();
  // 40 blocks (327680 samples) hold 59 whole lines; 59 rows are capped to
  // 59 and lowered to an even 58.
  EXPECT_EQ(decoder.RawPicture()->width, 5512);
  EXPECT_EQ(decoder.RawPicture()->height, 58);
  EXPECT_EQ(decoder.LineCount(), 58);
  ExpectRowsStartOnTheirSync(decoder, signal);
}

TEST(SyncSearch, MoreLinesThanRowsOverwriteTheLastRow) {
  const TLineSignal signal = NoaaSignal(0.1);
  const auto env = MakeEnvelope(signal, 20 * 11025);
  TNoaaDecoder decoder;
  // Five seconds expected: 10 rows, but about 39 lines arrive.
  Decode(decoder, env, 8192, 5 * 11025);
  ASSERT_NE(decoder.RawPicture(), nullptr);
  EXPECT_EQ(decoder.RawPicture()->height, 8);  // stuck at 9, lowered to 8
  ExpectRowsStartOnTheirSync(decoder, signal);

  // Only the lines written while the count was 0, 4 and 8 were counted into
  // the histogram; every value is below 32768.
  int64_t counted = 0;
  for (int v = 0; v < TCustomVideoDecoder::HistogramBins; ++v) counted += decoder.GetHistogram()[v];
  EXPECT_EQ(counted, 3 * 5512);

  // The average line holds the sum of every line divided by the 10 rows of
  // the allocation: at a content column the values of all lines added up.
  double sum = 0;
  const int column = 3000;
  int lines = 0;
  for (int k = 0;; ++k) {
    const int64_t start = signal.LineStart(k) + 2;
    if (signal.LineStart(k + 1) + 2 + 200 > int64_t(env.size()) - 8192) break;
    sum += Content(start + column);
    ++lines;
  }
  ASSERT_GT(lines, 30);
  EXPECT_NEAR(decoder.AverageLine()[column], sum / 10, sum / 10 * 0.03);
}

TEST(SyncSearch, NoSyncLeavesNoRawPicture) {
  TNoaaDecoder decoder;
  std::vector<float> env(10 * 11025);
  for (size_t n = 0; n < env.size(); ++n) env[n] = Content(int64_t(n));
  Decode(decoder, env);
  EXPECT_EQ(decoder.RawPicture(), nullptr);
  EXPECT_EQ(decoder.LineCount(), 0);
  EXPECT_EQ(decoder.MaxLineLength(), 0);
  EXPECT_EQ(decoder.ScanState(), TSatelliteVideoDecoder::ssSearch);
}

TEST(SyncSearch, CountTrailerBlocksEqualShortBlocksOfTheirValidSamples) {
  const TLineSignal signal = NoaaSignal(0.4);
  const auto env = MakeEnvelope(signal, 12 * 11025);
  constexpr int32_t Valid = 7000;

  TNoaaDecoder trailered;
  TNoaaDecoder plain;
  const int32_t expected = int32_t(env.size() / Valid * Valid);
  trailered.SetExpectedSamples(expected);
  plain.SetExpectedSamples(expected);
  trailered.StreamStart();
  plain.StreamStart();
  std::vector<SCplx> block(8192), shortBlock(Valid);
  for (size_t start = 0; start + Valid <= env.size(); start += Valid) {
    for (size_t i = 0; i < Valid; ++i) shortBlock[i] = block[i] = {env[start + i], 0.0f};
    WriteCountTrailer(block.data(), 8192, Valid);
    const std::vector<SCplx> before = block;
    trailered.ReceiveBlock(nullptr, block.data(), 8192);
    plain.ReceiveBlock(nullptr, shortBlock.data(), Valid);
    // Neither the zeros after the valid samples nor the trailer were sliced.
    for (size_t i = Valid; i < 8192; ++i) {
      ASSERT_EQ(block[i].re, before[i].re) << i;
      ASSERT_EQ(block[i].im, before[i].im) << i;
    }
    ASSERT_EQ(trailered.PercentDone(), plain.PercentDone());
  }
  trailered.StreamEnd();
  plain.StreamEnd();

  ASSERT_NE(trailered.RawPicture(), nullptr);
  ASSERT_NE(plain.RawPicture(), nullptr);
  EXPECT_EQ(trailered.LineCount(), plain.LineCount());
  EXPECT_GT(trailered.LineCount(), 16);
  const IplImage& a = *trailered.RawPicture();
  const IplImage& b = *plain.RawPicture();
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  for (int row = 0; row < a.height; ++row)
    ASSERT_EQ(std::memcmp(Row16(a, row), Row16(b, row), size_t(a.width) * 2), 0) << row;
  EXPECT_EQ(trailered.PercentDone(), 100);
}

TEST(SyncSearch, BlocksLargerThanTheStoreAreTakenInParts) {
  const TLineSignal signal = NoaaSignal(0.3);
  TNoaaDecoder decoder;
  const auto env = MakeEnvelope(signal, 15 * 11025);
  Decode(decoder, env, int32_t(env.size()));  // one block of 15 s, the store holds 1.2 s
  EXPECT_GE(decoder.LineCount(), 26);
  ExpectRowsStartOnTheirSync(decoder, signal);
}

TEST(SyncSearch, ASecondStreamIsNotPrefixedByTheFirst) {
  // The first stream's last line begins 100 samples before its end, inside
  // the keep-back that is never scanned; a store carried over into the next
  // stream would open that stream on this stale burst.
  TLineSignal first;
  first.FirstLineStart = (65436 - 11 * 5512.5) / 11025;
  ASSERT_EQ(first.LineStart(11), 65436);
  const TLineSignal second = NoaaSignal(0.31);
  TNoaaDecoder reused;
  Decode(reused, MakeEnvelope(first, 8 * 8192));
  Decode(reused, MakeEnvelope(second, 8 * 11025));
  TNoaaDecoder fresh;
  Decode(fresh, MakeEnvelope(second, 8 * 11025));
  ASSERT_NE(reused.RawPicture(), nullptr);
  ASSERT_NE(fresh.RawPicture(), nullptr);
  ASSERT_EQ(reused.RawPicture()->height, fresh.RawPicture()->height);
  for (int row = 0; row < fresh.RawPicture()->height; ++row)
    ASSERT_EQ(std::memcmp(Row16(*reused.RawPicture(), row), Row16(*fresh.RawPicture(), row),
                          5512 * 2),
              0);
}

TEST(SyncSearch, SichNeedsAPulseNotJustAStep) {
  // The content's sawtooth rises from 1000 to 5095 every 4096 samples: a
  // long low then a long high that matches the SICH step as well as the
  // sync does, but stays high after it.
  TLineSignal signal;
  signal.Shape = TSyncShape::SichPulse;
  signal.LinesPerSecond = 4;
  signal.FirstLineStart = 1.3;
  TSatelliteVideoDecoder decoder;
  decoder.Prepare(NominalRate, {.SpecifiedDecoding = true});
  decoder.SetDecodeParameters(dpSich);
  Decode(decoder, MakeEnvelope(signal, 8 * 11025));
  EXPECT_EQ(decoder.MaxLineLength(), 2756);
  EXPECT_GE(decoder.LineCount(), 24);
  ExpectRowsStartOnTheirSync(decoder, signal);
}

struct TReport {
  TProgressStage stage;
  int percent;
  std::string message;
};

TEST(SyncSearch, ProgressWhileSearchingAndEveryTwentyLines) {
  const TLineSignal signal = NoaaSignal(2.0);  // first sync in the third scan call
  const auto env = MakeEnvelope(signal, 30 * 11025);
  TNoaaDecoder decoder;
  std::vector<TReport> reports;
  decoder.SetOnProgress([&](const void* sender, TProgressStage stage, int percent, bool redraw,
                            const TProgressRect& rect, const std::string& message) {
    EXPECT_EQ(sender, &decoder);
    EXPECT_FALSE(redraw);
    EXPECT_EQ(rect.Left + rect.Top + rect.Right + rect.Bottom, 0);
    reports.push_back({stage, percent, message});
  });
  Decode(decoder, env);
  const int32_t total = int32_t(env.size());

  ASSERT_GE(reports.size(), 6u);
  EXPECT_EQ(reports[0].stage, psStarting);
  EXPECT_EQ(reports[0].percent, 0);
  EXPECT_EQ(reports[0].message, "Scanning for sync");
  // One report per scan call while searching, with the share received
  // before that block.
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(reports[size_t(1 + call)].stage, psRunning);
    EXPECT_EQ(reports[size_t(1 + call)].message, "Scanning for sync");
    EXPECT_EQ(reports[size_t(1 + call)].percent, 100 - (total - 8192 * call) * 100 / total);
  }
  EXPECT_EQ(reports[4].message, "Refining sync");
  std::vector<TReport> lines(reports.begin() + 5, reports.end());
  // 55 whole lines after the first sync at 2 s: reports at 20 and 40.
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& r : lines) {
    EXPECT_EQ(r.message, "Processing wave file");
    EXPECT_EQ(r.stage, psRunning);
  }
  // Line 20 ends about 12 s into the 30 s stream, line 40 about 22 s in.
  EXPECT_NEAR(lines[0].percent, 40, 3);
  EXPECT_NEAR(lines[1].percent, 73, 3);
}

TEST(SyncSearch, DegenerateRatesDoNotBreakTheDecoder) {
  // Rates far from any receiver's: the lengths collapse towards zero, and
  // decoding must still stay inside its buffers.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(0.0f, 9000.0f);
  std::vector<float> env(40000);
  for (auto& v : env) v = value(rng);
  for (int32_t rate : {1, 7, 100, 1000, 3000}) {
    for (int f = 0; f < DecodeFormatCount; ++f) {
      TSatelliteVideoDecoder decoder;
      decoder.SetDecodeParameters(TDecodeParameters(f));
      decoder.Prepare(rate, {});
      Decode(decoder, env, 512);
      EXPECT_LE(decoder.MaxLineLength(), decoder.SamplesPerLine());
    }
  }
}

}  // namespace
