#pragma once

// A decoder's output measured against a recording's ground truth: which
// transmitted line each picture row carries and how exactly it starts, and
// how closely a decoded picture follows the scene once its levels are
// fitted. Tests and benchmarks share it. It takes plain rows and positions,
// so it knows nothing of the decoder that made them.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Synth.h"

namespace synth {

struct PlacementOptions {
  // A row is in place when it starts within this many APT words (1/4160 s)
  // of where its line should put it.
  double ToleranceWords = 1.0;
  // Lines count as transmitted when they lie wholly before this sample
  // position (0: the end of the last line the truth lists, which may run
  // past the recording's end). The caller passes the recording's length
  // for a decoder that gives every line ending in it a row, or what a
  // decoder that reads whole blocks and keeps look-ahead back can scan.
  int64_t UsableSamples = 0;
  // At most this many rows can exist (0: no limit), e.g. the rows the
  // decoder allocates; transmitted lines beyond it are not counted.
  int MaxRows = 0;
};

struct LinePlacement {
  int Rows = 0;            // rows measured
  int ExpectedLines = 0;   // transmitted lines a row could carry
  int InPlace = 0;         // rows i carrying line FirstLine + i at its start
  int OnALine = 0;         // rows starting at some line's start, consecutive or not
  double InPlacePercent = 0;  // 100 InPlace / ExpectedLines
  // Row start minus line start, in samples: the median over all rows (a
  // decoder's fixed delay and its sync's place in the line).
  double Offset = 0;
  // RMS of the in-place rows' start errors after the offset, in APT words;
  // MaxErrorWords the largest of them.
  double JitterWords = 0;
  double MaxErrorWords = 0;
  // The line row 0 should carry: the most common (line - row) over the rows.
  int FirstLine = 0;
  // Per row: the line its start lies nearest to (after the offset), and its
  // error in samples against that line.
  std::vector<int> RowLine;
  std::vector<double> RowError;
  std::vector<bool> RowInPlace;
};

// rowStarts: per row, the sample position of its first sample.
LinePlacement MeasurePlacement(const Truth& truth, const std::vector<double>& rowStarts,
                               const PlacementOptions& options = {});

// A decoded picture as the scene comparison reads it.
struct DecodedPicture {
  int Width = 0;
  int Height = 0;
  std::function<double(int x, int y)> Pixel;
  // The width spans this many samples from each row's start (the raw row
  // length; a raw picture has one column per sample).
  double SamplesAcross = 0;
  // Picture row y carries line FirstLine + y, and its column 0 lies Offset
  // samples after that line's start (MeasurePlacement gives both).
  int FirstLine = 0;
  double Offset = 0;
  // The decoder's turn of the sent picture.
  bool MirroredLeftRight = false;
  bool Turned180 = false;
  // Pixels this close to a picture area's edges are left out.
  int Margin = 3;
  // Only every RowStep-th row is compared (a quicker estimate).
  int RowStep = 1;
};

struct SceneFit {
  int Pairs = 0;
  double Slope = 0;      // scene = Slope x pixel + Intercept, least squares
  double Intercept = 0;
  double Correlation = 0;
  double RmsError = 0;   // of the fit, in scene levels (0..255)
  double Psnr = 0;       // dB: 20 log10(255 / RmsError); infinite for an exact fit
};

// Every pixel of the picture areas (NOAA: channels A and B) against the
// mean of the scene over the pixel's span, after the best linear map of
// the picture's levels onto the scene's.
SceneFit CompareWithScene(const Truth& truth, const DecodedPicture& picture);

// The picture's content may lag its row starts by a fixed delay (a
// detector's filter): the Offset within [from, to], in steps of `step`
// samples, at which the picture follows the scene best (judged on every
// eighth row), and the comparison there on every row. picture.Offset
// becomes the best one.
SceneFit CompareWithSceneBestOffset(const Truth& truth, DecodedPicture& picture, double from,
                                    double to, double step = 0.25);

// Frequencies (Hz of video) at which CompareWithSent reads the response.
constexpr std::array<double, 4> ResponseHz = {500, 1000, 1500, 1900};

// A decoded picture against the words (other formats: picture elements) as
// they were sent, at word resolution and over the whole line: row y's
// column c against the word at Truth::RowOrigin + (c + 1/2) words of line
// FirstLine + y, a word lasting a line over the picture's width. Nothing is
// averaged over the picture's own spans and no sub-word offset is looked
// for. Beside each figure, the limit: the synthesizer's transmitted signal
// (the video after the transmitter's filter) point-sampled at the words'
// centres, as a perfect sampler without equalisation would read it.
struct SentFit {
  int Pairs = 0;
  // The whole-word shift of the columns against the words that fits best
  // (-MaxWordOffset .. MaxWordOffset); 0 when every word is in its column.
  int WordOffset = 0;
  double Psnr = 0;        // after the linear fit of the words on the pixels, dB
  double LimitPsnr = 0;   // the centre samples likewise
  // Per ResponseHz: the picture's detail at that frequency against the
  // words' (cross spectrum over the words' spectrum, in the fitted levels,
  // over a 100 Hz band); NaN above the words' own Nyquist frequency.
  std::array<double, 4> Response{};
  std::array<double, 4> LimitResponse{};
  // The first eight columns (NOAA: sync A's first two cycles, sent white,
  // white, black, black), mean over the rows, in word levels after the fit;
  // and the centre samples there.
  std::array<double, 8> FirstWords{};
  std::array<double, 8> LimitFirstWords{};
};
constexpr int MaxWordOffset = 6;

SentFit CompareWithSent(const Truth& truth, const DecodedPicture& picture);

}  // namespace synth
