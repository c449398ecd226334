/*
 * Scores a decoded picture against the ground truth of the synthesised signal. MeasurePlacement
 * matches row starts to the transmitted lines, CompareWithScene fits pixels to the scene they
 * show, and CompareWithSent fits them to the video levels sent. Both comparisons pour pixel pairs
 * into running sums, with the picture as x and the reference as y, so a decoder's constant gain
 * and level shift do not count as error. CompareWithSent goes over its rows again after the fit,
 * because its spectra need the pixels in word levels.
 */
#include "Measure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "VideoFilter.h"

namespace synth {
namespace {

// Placement errors and their tolerance are in these words whatever the format: at a true rate of
// 11025 Hz a word is 11025 / 4160 = 2.65 samples.
constexpr double WordsPerSecond = 4160;

// Index into truth.Lines of the line whose start lies nearest to position.
size_t NearestLine(const std::vector<LineTruth>& lines, double position) {
  // The search needs lines sorted by Start. An empty list would give 0, which is no valid index,
  // so MeasurePlacement returns before it gets here with one.
  const auto after = std::lower_bound(lines.begin(), lines.end(), position,
                                      [](const LineTruth& l, double p) { return l.Start < p; });
  if (after == lines.begin()) return 0;
  if (after == lines.end()) return lines.size() - 1;
  const auto before = after - 1;
  // A position exactly halfway goes to the earlier line.
  return size_t((position - before->Start <= after->Start - position ? before : after) -
                lines.begin());
}

// Works on a copy, because nth_element reorders the values.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
  const double upper = values[middle];
  if (values.size() % 2) return upper;
  // The lower half now lies before middle, unsorted, so its largest is the other middle value: 4,
  // 1, 3, 2 gives 3 and 2, median 2.5.
  return (upper + *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(middle))) / 2;
}

// Running sums of a least-squares line y = a x + b.
struct FitSums {
  // These sums are enough for slope, correlation and residual, so two picture areas can share one
  // fit without storing their pairs.
  double N = 0, X = 0, Y = 0, XX = 0, XY = 0, YY = 0;
  void Add(double x, double y) {
    N += 1;
    X += x;
    Y += y;
    XX += x * x;
    XY += x * y;
    YY += y * y;
  }
};

// The least-squares line y = Slope x + Intercept and the PSNR of its
// residual (y in levels 0 .. 255).
struct LevelFit {
  FitSums Sums;
  double Slope() const {
    const double n = Sums.N;
    const double var = Sums.XX / n - (Sums.X / n) * (Sums.X / n);
    // A flat x has no slope to find; 0 turns the line into the mean of y.
    return var > 0 ? (Sums.XY / n - (Sums.X / n) * (Sums.Y / n)) / var : 0;
  }
  double Intercept() const { return Sums.Y / Sums.N - Slope() * Sums.X / Sums.N; }
  double Correlation() const {
    const double n = Sums.N;
    const double vx = Sums.XX / n - (Sums.X / n) * (Sums.X / n);
    const double vy = Sums.YY / n - (Sums.Y / n) * (Sums.Y / n);
    const double c = Sums.XY / n - (Sums.X / n) * (Sums.Y / n);
    // Without pairs the variances are NaN, both tests fail and the result is 0, as it is when
    // either side is flat.
    return vx > 0 && vy > 0 ? c / std::sqrt(vx * vy) : 0;
  }
  double Psnr() const {
    const double n = Sums.N;
    if (n < 2) return 0;
    const double vx = Sums.XX / n - (Sums.X / n) * (Sums.X / n);
    const double vy = Sums.YY / n - (Sums.Y / n) * (Sums.Y / n);
    const double c = Sums.XY / n - (Sums.X / n) * (Sums.Y / n);
    // The line leaves vy - c * c / vx unexplained. Rounding can push that just below zero on a
    // perfect fit, hence the max. A residual of 25 gives 20 log10(255 / 5) = 34.2 dB.
    const double residual = std::max(0.0, vy - (vx > 0 ? c * c / vx : 0));
    return residual > 0 ? 20 * std::log10(255 / std::sqrt(residual)) : std::numeric_limits<double>::infinity();
  }
};

// One picture area of the scene (NOAA: channel A or B) against the picture.
void AddArea(const Truth& truth, const DecodedPicture& picture, bool channelB, double begin,
             double end, FitSums& sums) {
  const Image& scene = channelB ? truth.PictureB : truth.Picture;
  if (scene.Width <= 0 || picture.Width <= 0 || picture.SamplesAcross <= 0 || truth.Lines.empty())
    return;
  const double rate = truth.TrueRate;
  const double samplesPerPixel = picture.SamplesAcross / picture.Width;
  const double cell = (end - begin) * rate / scene.Width;  // samples per scene pixel
  // Picture columns whose span lies inside the area, less the margin.
  const int first = int(std::ceil((begin * rate - picture.Offset) / samplesPerPixel)) + picture.Margin;
  // An exclusive bound: flooring the area's end leaves out the column that straddles it, as
  // rounding up does for first.
  const int last = int(std::floor((end * rate - picture.Offset) / samplesPerPixel)) - picture.Margin;
  const int firstIndex = truth.Lines.front().Line;
  for (int y = 0; y < picture.Height; y += std::max(1, picture.RowStep)) {
    // Line numbers need not begin at 0, so the first one is subtracted to get an index into
    // truth.Lines.
    const int index = picture.FirstLine + y - firstIndex;
    if (index < 0 || index >= int(truth.Lines.size())) continue;
    const std::vector<uint8_t> row = truth.SentRow(truth.Lines[size_t(index)], channelB);
    if (row.empty()) continue;
    // x and y run in the order sent; only the lookup in the shown picture is turned or mirrored.
    // In a turned picture of 100 rows, sent row 0 is shown row 99.
    const int shownRow = picture.Turned180 ? picture.Height - 1 - y : y;
    for (int x = std::max(first, 0); x < std::min(last, picture.Width); ++x) {
      // from and to count samples from the area's start, as the cells do. With cells of 3 samples,
      // a pixel from 4 to 8 shares 2 samples each with cells 1 and 2, so it is compared with their
      // mean.
      const double from = x * samplesPerPixel + picture.Offset - begin * rate;
      const double to = from + samplesPerPixel;
      double sum = 0, weight = 0;
      const int kLast = std::min(int(row.size()) - 1, int(to / cell));
      for (int k = std::max(0, int(from / cell)); k <= kLast; ++k) {
        const double overlap = std::min(to, (k + 1) * cell) - std::max(from, k * cell);
        if (overlap <= 0) continue;
        sum += overlap * row[size_t(k)];
        weight += overlap;
      }
      if (weight <= 0) continue;
      const int shownColumn =
          picture.MirroredLeftRight || picture.Turned180 ? picture.Width - 1 - x : x;
      sums.Add(picture.Pixel(shownColumn, shownRow), sum / weight);
    }
  }
}

}  // namespace

// A row is in place when it lies near a line and also keeps the row-to-line numbering of the
// largest group of rows. The constant delay is removed first and reported as Offset, not as error.
LinePlacement MeasurePlacement(const Truth& truth, const std::vector<double>& rowStarts,
                               const PlacementOptions& options) {
  LinePlacement result;
  result.Rows = int(rowStarts.size());
  const std::vector<LineTruth>& lines = truth.Lines;
  const double samplesPerWord = truth.TrueRate / WordsPerSecond;
  const double tolerance = options.ToleranceWords * samplesPerWord;

  const double usable = options.UsableSamples > 0
                            ? double(options.UsableSamples)
                            : (lines.empty() ? 0 : lines.back().Start + truth.SamplesPerLine);
  // Lines cut by either end of the usable samples are not expected of a decoder.
  for (const LineTruth& line : lines)
    if (line.Start >= 0 && line.Start + truth.SamplesPerLine <= usable) ++result.ExpectedLines;
  if (options.MaxRows > 0) result.ExpectedLines = std::min(result.ExpectedLines, options.MaxRows);
  if (lines.empty() || rowStarts.empty()) return result;

  std::vector<double> offsets;
  offsets.reserve(rowStarts.size());
  // Each distance is to the nearest line, so a delay of more than half a line appears as an offset
  // from the following one. The median keeps a few stray rows from moving the result.
  for (double start : rowStarts) offsets.push_back(start - lines[NearestLine(lines, start)].Start);
  result.Offset = Median(offsets);

  std::map<int, int> votes;  // line - row -> rows
  result.RowLine.resize(rowStarts.size());
  result.RowError.resize(rowStarts.size());
  result.RowInPlace.assign(rowStarts.size(), false);
  for (size_t i = 0; i < rowStarts.size(); ++i) {
    const double position = rowStarts[i] - result.Offset;
    const LineTruth& line = lines[NearestLine(lines, position)];
    result.RowLine[i] = line.Line;
    result.RowError[i] = position - line.Start;
    ++votes[line.Line - int(i)];
  }
  // The map is in rising order and max_element keeps the first of equals, so a tie goes to the
  // smallest difference.
  result.FirstLine = std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) {
                       return a.second < b.second;
                     })->first;

  double squares = 0;
  for (size_t i = 0; i < rowStarts.size(); ++i) {
    const double error = std::fabs(result.RowError[i]);
    if (error > tolerance) continue;
    ++result.OnALine;
    // A row on a line but outside the winning numbering, like rows 6 to 9 in the example above,
    // counts in OnALine only and stays out of the jitter.
    if (result.RowLine[i] != result.FirstLine + int(i)) continue;
    result.RowInPlace[i] = true;
    ++result.InPlace;
    squares += error * error;
    result.MaxErrorWords = std::max(result.MaxErrorWords, error / samplesPerWord);
  }
  if (result.InPlace > 0) result.JitterWords = std::sqrt(squares / result.InPlace) / samplesPerWord;
  if (result.ExpectedLines > 0)
    result.InPlacePercent = 100.0 * std::min(result.InPlace, result.ExpectedLines) / result.ExpectedLines;
  return result;
}

SceneFit CompareWithScene(const Truth& truth, const DecodedPicture& picture) {
  LevelFit sums;
  AddArea(truth, picture, false, truth.PictureBegin, truth.PictureEnd, sums.Sums);
  // Both NOAA channels go into the same sums, so one line has to fit them together.
  if (truth.Format == Format::Noaa)
    AddArea(truth, picture, true, truth.PictureBBegin, truth.PictureBEnd, sums.Sums);
  SceneFit fit;
  fit.Pairs = int(sums.Sums.N);
  if (fit.Pairs < 2) return fit;
  fit.Slope = sums.Slope();
  fit.Intercept = sums.Intercept();
  fit.Correlation = sums.Correlation();
  fit.Psnr = sums.Psnr();
  // Undoes the PSNR formula to give the error in levels; an infinite PSNR gives 0.
  fit.RmsError = 255 / std::pow(10.0, fit.Psnr / 20);
  return fit;
}

// Leaves the best offset in picture.Offset for the caller. step must be above 0, or the loop does
// not end.
SceneFit CompareWithSceneBestOffset(const Truth& truth, DecodedPicture& picture, double from,
                                    double to, double step) {
  const int rowStep = picture.RowStep;
  // The search reads fewer rows to stay cheap; the caller's step is put back before the final fit.
  picture.RowStep = std::max(8, rowStep);
  double best = from;
  double bestCorrelation = -2;
  // The small margin keeps `to` itself in the search when repeated additions round slightly above
  // it.
  for (double offset = from; offset <= to + 1e-9; offset += step) {
    picture.Offset = offset;
    const double c = CompareWithScene(truth, picture).Correlation;
    if (c > bestCorrelation) {
      bestCorrelation = c;
      best = offset;
    }
  }
  picture.RowStep = rowStep;
  picture.Offset = best;
  return CompareWithScene(truth, picture);
}

}  // namespace synth

namespace synth {
namespace {

// At 2 lines a second the bins of a row lie 2 Hz apart, so a band holds about 50 of them.
constexpr double ResponseBandHz = 50;  // either side of each frequency
constexpr int OffsetRowStep = 8;       // rows that judge the whole-word offset

// The sent video around one line: its runs and its neighbours', in seconds
// from the line's start.
struct LineVideo {
  // Run i holds Level[i] from Begin[i] until Begin[i + 1]. The neighbouring lines give an answer
  // for times a little before 0 or past the line's end.
  std::vector<double> Begin;
  std::vector<double> Level;

  void Load(const Truth& truth, int index) {
    Begin.clear();
    Level.clear();
    const SentVideo& sent = truth.Sent;
    // First has one entry more than there are lines, so that the runs of line k are First[k] up
    // to, not including, First[k + 1].
    const int lines = int(sent.First.size()) - 1;
    const double lineSeconds = 1 / truth.LinesPerSecond;
    for (int k = index - 1; k <= index + 1; ++k) {
      const double origin = (k - index) * lineSeconds;
      if (k < 0 || k >= lines) {
        Begin.push_back(origin);
        Level.push_back(0);
        continue;
      }
      double begin = origin;
      for (uint32_t i = sent.First[size_t(k)]; i < sent.First[size_t(k) + 1]; ++i) {
        Begin.push_back(begin);
        Level.push_back(sent.Level[i]);
        // sent.End counts from its own line's start. With lines of 0.5 s, a run of the previous
        // line that follows an end of 0.1 begins at -0.4.
        begin = origin + sent.End[i];
      }
    }
  }
  // The level held at time t.
  double Held(double t) const {
    // Finds the first run that begins after t; the one before it holds t, so a time exactly on an
    // edge gets the new level.
    const auto after = std::upper_bound(Begin.begin(), Begin.end(), t);
    return after == Begin.begin() ? Level.front() : Level[size_t(after - Begin.begin()) - 1];
  }
  // The level through the transmitter's filter at time t.
  double Filtered(double t) const {
    const VideoFilter& filter = TransmitterFilter();
    // Starts at the run that holds at t - Reach(), the earliest moment of interest, and passes its
    // level as the starting one.
    const auto after = std::upper_bound(Begin.begin(), Begin.end(), t - filter.Reach());
    const size_t first = after == Begin.begin() ? 0 : size_t(after - Begin.begin()) - 1;
    return filter.At(t, first, Begin.size(), Level[first], [&](size_t i) { return Begin[i]; },
                     [&](size_t i) { return Level[i]; });
  }
};

// Sums of the cross and own spectra of rows over the DFT bins about each
// response frequency (Hann window, means removed).
class ResponseSums {
public:
  ResponseSums(int width, double lineSeconds) : FWidth(width), FWindow(size_t(width)) {
    for (int c = 0; c < width; ++c) FWindow[size_t(c)] = 0.5 - 0.5 * std::cos(2 * M_PI * (c + 0.5) / width);
    FCos.resize(size_t(width));
    FSin.resize(size_t(width));
    for (int n = 0; n < width; ++n) {
      FCos[size_t(n)] = std::cos(2 * M_PI * n / width);
      FSin[size_t(n)] = std::sin(2 * M_PI * n / width);
    }
    const double nyquistHz = width / lineSeconds / 2;
    for (size_t f = 0; f < ResponseHz.size(); ++f) {
      // A frequency skipped here has no bins, and Response gives NaN for it. With 2080 columns in
      // 0.5 s the Nyquist frequency is 2080 Hz, and those above 1976 Hz are skipped.
      if (ResponseHz[f] > 0.95 * nyquistHz) continue;
      const int from = int(std::ceil((ResponseHz[f] - ResponseBandHz) * lineSeconds));
      const int to = int(std::floor((ResponseHz[f] + ResponseBandHz) * lineSeconds));
      // Stays clear of bin 0, the mean, and of the Nyquist bin.
      for (int k = std::max(from, 1); k <= std::min(to, width / 2 - 1); ++k) FBins.push_back({f, k});
    }
    FCross.assign(ResponseHz.size(), 0);
    FOwn.assign(ResponseHz.size(), 0);
  }
  // picture: the row in word levels; words: what was sent.
  void Add(const std::vector<double>& picture, const std::vector<double>& words) {
    Windowed(picture, FPicture);
    Windowed(words, FWords);
    for (const auto& [f, k] : FBins) {
      double pr = 0, pi = 0, wr = 0, wi = 0;
      for (int c = 0; c < FWidth; ++c) {
        // The tables hold one full turn, so the angle index wraps: at width 2080, bin 1000 and
        // column 3 use entry 3000 - 2080 = 920.
        const size_t n = size_t((int64_t(k) * c) % FWidth);
        pr += FPicture[size_t(c)] * FCos[n];
        pi -= FPicture[size_t(c)] * FSin[n];
        wr += FWords[size_t(c)] * FCos[n];
        wi -= FWords[size_t(c)] * FSin[n];
      }
      // picture x conj(words)
      FCross[f] += pr * wr + pi * wi;
      FCrossImag[f] += pi * wr - pr * wi;
      FOwn[f] += wr * wr + wi * wi;
    }
  }
  // The size of the summed cross spectrum over the power of the words. A plain gain g gives g,
  // while picture noise unrelated to the words tends to cancel in the sum.
  std::array<double, 4> Response() const {
    std::array<double, 4> r;
    for (size_t f = 0; f < r.size(); ++f)
      r[f] = FOwn[f] > 0 ? std::hypot(FCross[f], FCrossImag[f]) / FOwn[f] : std::nan("");
    return r;
  }

private:
  void Windowed(const std::vector<double>& row, std::vector<double>& out) const {
    double mean = 0;
    for (double v : row) mean += v;
    mean /= double(row.size());
    out.resize(row.size());
    // The mean goes first, since the window would otherwise spread it into the lowest bins.
    for (size_t c = 0; c < row.size(); ++c) out[c] = (row[c] - mean) * FWindow[c];
  }
  int FWidth;
  std::vector<double> FWindow, FCos, FSin, FPicture, FWords;
  // An index into ResponseHz, then a DFT bin.
  std::vector<std::pair<size_t, int>> FBins;
  std::vector<double> FCross, FOwn;
  // Four entries, like the result of Response, so ResponseHz must have four as well.
  std::array<double, 4> FCrossImag{};
};

}  // namespace

// Takes the picture's width as one whole line, column 0 beginning at truth.RowOrigin. The Limit
// figures come from the same steps applied to the sent video at the column centres, without a
// decoder, as a yardstick for the picture's.
SentFit CompareWithSent(const Truth& truth, const DecodedPicture& picture) {
  SentFit result;
  const int width = picture.Width;
  if (width <= 0 || picture.Height <= 0 || truth.Lines.empty() || truth.Sent.First.size() < 2)
    return result;
  const double lineSeconds = 1 / truth.LinesPerSecond;
  const double word = lineSeconds / width;
  const int firstIndex = truth.Lines.front().Line;
  const int step = std::max(1, picture.RowStep);

  struct Row {
    std::vector<double> Pixels, Words, Limit;
  };
  // Rows with their words, read once; the fits need the whole picture
  // before the spectra can be taken in word levels.
  std::vector<Row> rows;
  LineVideo video;
  for (int y = 0; y < picture.Height; y += step) {
    const int index = picture.FirstLine + y - firstIndex;
    if (index < 0 || index + 1 >= int(truth.Sent.First.size())) continue;
    video.Load(truth, index);
    const int shownRow = picture.Turned180 ? picture.Height - 1 - y : y;
    Row row;
    row.Pixels.resize(size_t(width));
    // Word c sits at index c + MaxWordOffset; the spare words on both sides keep the shifted
    // lookups below in range.
    row.Words.resize(size_t(width) + 2 * MaxWordOffset);
    row.Limit.resize(size_t(width));
    for (int c = -MaxWordOffset; c < width + MaxWordOffset; ++c) {
      const double t = truth.RowOrigin + (c + 0.5) * word;
      row.Words[size_t(c + MaxWordOffset)] = video.Held(t);
      if (c < 0 || c >= width) continue;
      row.Limit[size_t(c)] = truth.HardSteps ? video.Held(t) : video.Filtered(t);
      const int shownColumn = picture.MirroredLeftRight || picture.Turned180 ? width - 1 - c : c;
      row.Pixels[size_t(c)] = picture.Pixel(shownColumn, shownRow);
    }
    rows.push_back(std::move(row));
  }
  if (rows.empty()) return result;

  // The whole-word offset: columns against words shifted by whole words.
  double best = -2;
  for (int offset = -MaxWordOffset; offset <= MaxWordOffset; ++offset) {
    LevelFit fit;
    // A WordOffset of 2 means that column c matches word c + 2 best.
    for (size_t r = 0; r < rows.size(); r += OffsetRowStep)
      for (int c = 0; c < width; ++c)
        fit.Sums.Add(rows[r].Pixels[size_t(c)], rows[r].Words[size_t(c + MaxWordOffset + offset)]);
    if (fit.Correlation() > best) {
      best = fit.Correlation();
      result.WordOffset = offset;
    }
  }

  LevelFit picturesFit, limitFit;
  for (const Row& row : rows)
    for (int c = 0; c < width; ++c) {
      // The words are not shifted here, so an offset found above is only reported and still lowers
      // the PSNR.
      picturesFit.Sums.Add(row.Pixels[size_t(c)], row.Words[size_t(c + MaxWordOffset)]);
      limitFit.Sums.Add(row.Limit[size_t(c)], row.Words[size_t(c + MaxWordOffset)]);
    }
  result.Pairs = int(picturesFit.Sums.N);
  result.Psnr = picturesFit.Psnr();
  result.LimitPsnr = limitFit.Psnr();

  const double a = picturesFit.Slope(), b = picturesFit.Intercept();
  const double la = limitFit.Slope(), lb = limitFit.Intercept();
  ResponseSums pictureSpectra(width, lineSeconds), limitSpectra(width, lineSeconds);
  std::vector<double> levels(static_cast<size_t>(width)), limit(levels), words(levels);
  for (const Row& row : rows) {
    for (int c = 0; c < width; ++c) {
      // With the fitted gain removed, a decoder's contrast does not pass for frequency response.
      levels[size_t(c)] = a * row.Pixels[size_t(c)] + b;
      limit[size_t(c)] = la * row.Limit[size_t(c)] + lb;
      words[size_t(c)] = row.Words[size_t(c + MaxWordOffset)];
    }
    pictureSpectra.Add(levels, words);
    limitSpectra.Add(limit, words);
    // Means over the rows, added up in shares. The picture's are in word levels; the limit's are
    // taken before its own fit is applied.
    for (size_t c = 0; c < result.FirstWords.size() && int(c) < width; ++c) {
      result.FirstWords[c] += levels[c] / double(rows.size());
      result.LimitFirstWords[c] += row.Limit[c] / double(rows.size());
    }
  }
  result.Response = pictureSpectra.Response();
  result.LimitResponse = limitSpectra.Response();
  return result;
}

}  // namespace synth
