/*
 * Scores decoder output against the recording's truth in two separate steps. MeasurePlacement
 * matches row starts to transmitted lines: a first pass finds the common delay, a second removes
 * it, and the row-to-line shift most rows agree on decides which rows are in place.
 * CompareWithScene pairs each decoded pixel with the mean scene level over the same samples and
 * gathers sums from which a straight-line fit, correlation and error follow. Its FirstLine and
 * Offset inputs can come from the placement result, and CompareWithSceneBestOffset refines the
 * offset by trying a range of them.
 */
#include "Measure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace synth {
namespace {

constexpr double WordsPerSecond = 4160;

// Index into truth.Lines of the line whose start lies nearest to position.
size_t NearestLine(const std::vector<LineTruth>& lines, double position) {
  // The binary search needs Start in ascending order. An empty list would yield index 0, so
  // callers rule that out first.
  const auto after = std::lower_bound(lines.begin(), lines.end(), position,
                                      [](const LineTruth& l, double p) { return l.Start < p; });
  if (after == lines.begin()) return 0;
  if (after == lines.end()) return lines.size() - 1;
  const auto before = after - 1;
  // A position exactly halfway between two starts goes to the earlier line.
  return size_t((position - before->Start <= after->Start - position ? before : after) -
                lines.begin());
}

// Takes a copy because nth_element reorders the values.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
  const double upper = values[middle];
  if (values.size() % 2) return upper;
  // Everything before the middle is now no larger than it, so the largest of those is the other
  // central value: {4, 1, 3, 2} gives (3 + 2) / 2 = 2.5.
  return (upper + *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(middle))) / 2;
}

// Running sums of a least-squares line y = a x + b.
struct FitSums {
  // x is the picture's level and y the scene's, so the fit maps decoded levels onto scene levels.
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
  // An exclusive bound: the last column used ends at or before the area's end. With 2 samples per
  // pixel, offset 0 and an area starting at sample 101, first is 51 plus the margin.
  const int last = int(std::floor((end * rate - picture.Offset) / samplesPerPixel)) - picture.Margin;
  const int firstIndex = truth.Lines.front().Line;
  for (int y = 0; y < picture.Height; y += std::max(1, picture.RowStep)) {
    // Indexing by difference relies on line numbers in truth.Lines being consecutive; rows before
    // or after the listed lines are skipped.
    const int index = picture.FirstLine + y - firstIndex;
    if (index < 0 || index >= int(truth.Lines.size())) continue;
    const std::vector<uint8_t> row = truth.SentRow(truth.Lines[size_t(index)], channelB);
    if (row.empty()) continue;
    // x and y count in sent order; only the pixel lookup is turned, so the scene side needs no
    // flipping.
    const int shownRow = picture.Turned180 ? picture.Height - 1 - y : y;
    for (int x = std::max(first, 0); x < std::min(last, picture.Width); ++x) {
      const double from = x * samplesPerPixel + picture.Offset - begin * rate;
      const double to = from + samplesPerPixel;
      double sum = 0, weight = 0;
      const int kLast = std::min(int(row.size()) - 1, int(to / cell));
      for (int k = std::max(0, int(from / cell)); k <= kLast; ++k) {
        // Each scene pixel weighs by the samples it shares with the picture pixel. With cells of 4
        // samples, a span from 3 to 5 takes one sample from cell 0 and one from cell 1.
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
  for (const LineTruth& line : lines)
    if (line.Start >= 0 && line.Start + truth.SamplesPerLine <= usable) ++result.ExpectedLines;
  if (options.MaxRows > 0) result.ExpectedLines = std::min(result.ExpectedLines, options.MaxRows);
  // ExpectedLines is already set here, so a decoder that produced no rows still reports what it
  // missed.
  if (lines.empty() || rowStarts.empty()) return result;

  std::vector<double> offsets;
  offsets.reserve(rowStarts.size());
  for (double start : rowStarts) offsets.push_back(start - lines[NearestLine(lines, start)].Start);
  // The median keeps a few stray rows from shifting the delay. Each start is taken against its
  // nearest line, so a delay of 0.6 of a line shows as about -0.4 against the next.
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
  // On a tie the smallest shift wins, since the map is in key order and max_element keeps the
  // first maximum.
  result.FirstLine = std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) {
                       return a.second < b.second;
                     })->first;

  double squares = 0;
  for (size_t i = 0; i < rowStarts.size(); ++i) {
    const double error = std::fabs(result.RowError[i]);
    if (error > tolerance) continue;
    ++result.OnALine;
    // A repeated or slipped row still counts in OnALine, but adds nothing to the jitter.
    if (result.RowLine[i] != result.FirstLine + int(i)) continue;
    result.RowInPlace[i] = true;
    ++result.InPlace;
    squares += error * error;
    result.MaxErrorWords = std::max(result.MaxErrorWords, error / samplesPerWord);
  }
  if (result.InPlace > 0) result.JitterWords = std::sqrt(squares / result.InPlace) / samplesPerWord;
  // Rows can sit in place on lines that ExpectedLines leaves out, so the count is capped to keep
  // the result within 100.
  if (result.ExpectedLines > 0)
    result.InPlacePercent = 100.0 * std::min(result.InPlace, result.ExpectedLines) / result.ExpectedLines;
  return result;
}

SceneFit CompareWithScene(const Truth& truth, const DecodedPicture& picture) {
  FitSums sums;
  // Both NOAA channels feed the same sums, so one slope and intercept must serve the two.
  AddArea(truth, picture, false, truth.PictureBegin, truth.PictureEnd, sums);
  if (truth.Format == Format::Noaa)
    AddArea(truth, picture, true, truth.PictureBBegin, truth.PictureBEnd, sums);
  SceneFit fit;
  fit.Pairs = int(sums.N);
  if (sums.N < 2) return fit;
  const double n = sums.N;
  const double varPixel = sums.XX / n - (sums.X / n) * (sums.X / n);
  const double varScene = sums.YY / n - (sums.Y / n) * (sums.Y / n);
  const double covariance = sums.XY / n - (sums.X / n) * (sums.Y / n);
  if (varPixel > 0) {
    fit.Slope = covariance / varPixel;
    fit.Intercept = sums.Y / n - fit.Slope * sums.X / n;
  } else {
    // A flat picture has no slope to fit; the scene's mean is then the best constant.
    fit.Intercept = sums.Y / n;
  }
  if (varPixel > 0 && varScene > 0) fit.Correlation = covariance / std::sqrt(varPixel * varScene);
  // The variance the fit leaves unexplained. Rounding can push it slightly below zero, which would
  // break the square root.
  const double residual = std::max(0.0, varScene - (varPixel > 0 ? covariance * covariance / varPixel : 0));
  fit.RmsError = std::sqrt(residual);
  fit.Psnr = fit.RmsError > 0 ? 20 * std::log10(255 / fit.RmsError)
                              : std::numeric_limits<double>::infinity();
  return fit;
}

SceneFit CompareWithSceneBestOffset(const Truth& truth, DecodedPicture& picture, double from,
                                    double to, double step) {
  const int rowStep = picture.RowStep;
  // The search compares at most every eighth row for speed; a coarser step set by the caller is
  // kept.
  picture.RowStep = std::max(8, rowStep);
  double best = from;
  // Below any possible correlation, so the first offset tried is always accepted.
  double bestCorrelation = -2;
  // The small allowance keeps `to` itself in the search despite rounding in the repeated
  // additions. step must be positive for the loop to end.
  for (double offset = from; offset <= to + 1e-9; offset += step) {
    picture.Offset = offset;
    const double c = CompareWithScene(truth, picture).Correlation;
    if (c > bestCorrelation) {
      bestCorrelation = c;
      best = offset;
    }
  }
  // The caller's row step returns before the final comparison, which therefore uses it in full.
  picture.RowStep = rowStep;
  picture.Offset = best;
  return CompareWithScene(truth, picture);
}

}  // namespace synth
