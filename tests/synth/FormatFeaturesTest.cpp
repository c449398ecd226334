// The reference features of the formats other than NOAA: wedges, the piano
// key, the white and black stretches, the Meteosat header, and the picture
// rows in the order the truth says they are sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <map>

#include "SynthSignal.h"
#include "Synth.h"

using namespace synth;
using namespace synthtest;

namespace {

constexpr double Rate = 11025;

Recording Make(Format format, double seconds, double startPhase = 0) {
  Options o;
  o.Format = format;
  o.Seconds = seconds;
  o.StartPhase = startPhase;
  return Synthesize(o);
}

// Mean video level of [fromMs, toMs) of a line, 1.5 ms in from each end so
// that the demodulator's smearing stays out.
double StretchLevel(const Recording& r, const std::vector<double>& env, size_t line, double fromMs, double toMs) {
  const double start = r.Truth.Lines[line].Start;
  return Level(Mean(env, start + (fromMs + 1.5) * Rate / 1000, start + (toMs - 1.5) * Rate / 1000),
               WhiteAmplitude(-3), 0.9);
}

}  // namespace

TEST(SynthFeatures, ReferenceStretchesHoldTheirLevels) {
  struct Case {
    synth::Format Format;
    double FromMs, ToMs;
    std::function<double(int line)> Level;
    const char* What;
  } cases[] = {
      {Format::Resurs, 440.1, 469.4, [](int) { return 255.0; }, "white reference"},
      {Format::Resurs, 429.0, 440.1, [](int) { return 0.0; }, "dark run before it"},
      {Format::Meteor, 46.875, 51.0, [](int) { return 0.0; }, "dark gap after the burst"},
      {Format::Okean, 45.6, 62.0, [](int l) { return (l / 64) % 2 == 0 ? 255.0 : 0.0; }, "piano key"},
      {Format::Okean, 236.0, 250.0, [](int) { return 0.0; }, "dark stretch ending the line"},
      {Format::Sich, 0.0, 22.0, [](int) { return 0.0; }, "black before the pulse"},
      {Format::Sich, 22.0, 33.0, [](int) { return 255.0; }, "white pulse"},
      {Format::Sich, 33.0, 52.0, [](int) { return 0.0; }, "black after the pulse"},
      {Format::OkeanO, 199.0, 214.0, [](int) { return 255.0; }, "white stretch"},
      {Format::OkeanO, 214.0, 250.0, [](int) { return 0.0; }, "black stretch"},
      {Format::Meteosat, 1000.0 * 7 / 840, 11.9, [](int) { return 255.0; }, "white after the burst"},
      {Format::Wefax, 1000.0 / 240, 8.3, [](int) { return 255.0; }, "white after the step"},
      {Format::Wefax, 0.0, 1000.0 / 240, [](int) { return 0.0; }, "black before the step"},
  };
  // 40 s: the piano key shows both its states.
  std::map<synth::Format, std::pair<Recording, std::vector<double>>> made;
  for (const Case& c : cases) {
    auto it = made.find(c.Format);
    if (it == made.end()) {
      Recording r = Make(c.Format, 40);
      auto env = Envelope(r.Samples, Rate, 2400);
      it = made.emplace(c.Format, std::make_pair(std::move(r), std::move(env))).first;
    }
    const Recording& r = it->second.first;
    const std::vector<double>& env = it->second.second;
    for (size_t line = 1; line + 1 < r.Truth.Lines.size(); line += 3)
      EXPECT_NEAR(StretchLevel(r, env, line, c.FromMs, c.ToMs), c.Level(static_cast<int>(line)), 1.5)
          << FormatName(c.Format) << " " << c.What << ", line " << line;
  }
}

TEST(SynthFeatures, WedgesDescendInEightStepsWhereDocumented) {
  struct Case {
    synth::Format Format;
    double StartMs;
  } cases[] = {{Format::Meteor, 51.0}, {Format::Resurs, 469.4}};
  for (const Case& c : cases) {
    const Recording r = Make(c.Format, 10);
    const auto env = Envelope(r.Samples, Rate, 2400);
    for (size_t line = 1; line + 1 < r.Truth.Lines.size(); line += 4)
      for (int k = 0; k < 8; ++k) {
        // The middle 1.5 ms of each 3.9 ms step.
        const double centre = r.Truth.Lines[line].Start + (c.StartMs + 3.9 * (k + 0.5)) * Rate / 1000;
        const double level = Level(Mean(env, centre - 8, centre + 8), WhiteAmplitude(-3), 0.9);
        EXPECT_NEAR(level, 255.0 * (7 - k) / 8, 2.0) << FormatName(c.Format) << " step " << k << " line " << line;
      }
  }
}

// The Meteor-against-Resurs decision as a recognition stage makes it:
// fold 18 lines, find the 256 Hz burst by its tone power over 12 cycles,
// and compare the eight levels after it (x = -2.5 ms) and 412 ms later with a
// descending wedge. Built on this test's own demodulator.
TEST(SynthFeatures, MeteorAndResursWedgesAreToldApart) {
  for (Format format : {Format::Meteor, Format::Resurs}) {
    const Recording r = Make(format, 30, 0.37);
    const auto env = Envelope(r.Samples, Rate, 2400);
    const int P = 5512, N = 517;  // fold length, 12 cycles of 256 Hz
    const size_t start = r.Samples.size() / 2 - 9 * 11025 / 2, count = 9 * 11025;
    double mean = 0, var = 0;
    for (size_t i = start; i < start + count; ++i) mean += env[i] / count;
    for (size_t i = start; i < start + count; ++i) var += (env[i] - mean) * (env[i] - mean) / count;
    std::vector<double> A(P, 0), W(P, 0);
    std::vector<int> hits(P, 0);
    std::complex<double> sum = 0;
    std::vector<std::complex<double>> terms(count);
    for (size_t i = 0; i < count; ++i) {
      const double t = 2 * M_PI * 256 * static_cast<double>(start + i) / Rate;
      terms[i] = (env[start + i] - mean) * std::polar(1.0, -t) / double(N);
      sum += terms[i];
      if (i >= static_cast<size_t>(N)) sum -= terms[i - N];
      if (i < static_cast<size_t>(N)) continue;
      // Tone power of the window ending at i; the signal delayed by N.
      const size_t phase = i % P;
      W[phase] += std::norm(sum) / var;
      A[phase] += env[start + i - N];
      ++hits[phase];
    }
    double lo = 1e30, hi = -1e30;
    for (int i = 0; i < P; ++i) {
      W[i] /= hits[i];
      A[i] /= hits[i];
      lo = std::min(lo, W[i]);
      hi = std::max(hi, W[i]);
    }
    const double m = (lo + hi) / 2;
    int i = 1;
    while (!(W[i % P] < m)) ++i;
    while (!(W[i % P] > m)) ++i;
    const int rise = i;
    int fall = rise + 101;
    while (!(W[fall % P] < m)) ++fall;
    const int p = (rise + 100 + fall) / 2 + N;
    auto mismatch = [&](double x) {
      double ref = 0;
      for (int k = 0; k < N; ++k) ref += A[((p - k) % P + P) % P];
      ref = 2 * ref / N;
      int s = p + static_cast<int>(std::lround(Rate * x));
      double d = 0;
      for (int n = 7; n >= 0; --n) {
        s += 43;
        double level = 0;
        for (int j = 1; j <= 5; ++j) level += A[(s + j) % P];
        d += std::fabs(level / 5 / ref - n / 8.0);
      }
      return d;
    };
    const double meteor = mismatch(-0.0025), resurs = mismatch(0.412);
    if (format == Format::Meteor) {
      EXPECT_LT(meteor, 0.6);
      EXPECT_GT(resurs, meteor + 0.5);
    } else {
      EXPECT_LT(resurs, 0.6);
      EXPECT_GT(meteor, resurs + 0.5);
    }
  }
}

TEST(SynthFeatures, MeteosatHeaderIsReadableWhereAReaderSamplesIt) {
  for (double phase : {0.0, 0.37}) {
    Options o;
    o.Format = Format::Meteosat;
    o.Seconds = 10;
    o.StartPhase = phase;
    o.MeteosatHeader = "SYNTHETIC HEADER 0123456789 abc~";
    const Recording r = Synthesize(o);
    const std::string expected = o.MeteosatHeader + std::string(50 - o.MeteosatHeader.size(), ' ');
    ASSERT_EQ(r.Truth.MeteosatHeader, expected);
    // The first line that starts inside the recording carries it.
    const LineTruth& line = r.Truth.Lines[phase == 0 ? 0 : 1];
    ASSERT_EQ(r.Truth.MeteosatHeaderLine, line.Line);
    EXPECT_EQ(line.PictureRow, -1);
    const auto env = Envelope(r.Samples, Rate, 2400);
    const double threshold = WhiteAmplitude(-3) * (1 - 0.45);
    std::string text;
    double t = 0.011425737;
    for (int c = 0; c < 50; ++c) {
      int code = 0;
      for (int bit = 0; bit < 8; ++bit) {
        // A reader's row starts 2 samples after the burst.
        code = code * 2 + (At(env, line.Start + 2 + Rate * t) > threshold ? 1 : 0);
        t += 1.0 / 1680;
      }
      text += static_cast<char>(code);
    }
    EXPECT_EQ(text, expected) << phase;
  }
}

TEST(SynthFeatures, PictureRowsAreSentInTheirAreaAndDirection) {
  for (Format format : {Format::Meteor, Format::Resurs, Format::Okean, Format::Sich, Format::OkeanO,
                        Format::Meteosat, Format::Wefax}) {
    const Recording r = Make(format, 20);
    const Truth& t = r.Truth;
    const auto env = Envelope(r.Samples, Rate, 2400);
    // Orientation: Okean-O sends rows right to left; Meteosat sends the
    // picture turned by 180 degrees (last row first, right to left) after
    // its header line.
    const LineTruth& first = t.Lines[format == Format::Meteosat ? 1 : 0];
    EXPECT_EQ(first.Reversed, format == Format::OkeanO || format == Format::Meteosat) << FormatName(format);
    EXPECT_EQ(first.PictureRow, format == Format::Meteosat ? t.Picture.Height - 1 : 0) << FormatName(format);
    const double pixel = (t.PictureEnd - t.PictureBegin) * Rate / t.Picture.Width;
    const int margin = static_cast<int>(std::ceil(32 / pixel));  // the demodulator's reach
    int checked = 0;
    for (size_t line = 3; line + 1 < t.Lines.size(); line += 11) {
      const std::vector<uint8_t> row = t.SentRow(t.Lines[line]);
      ASSERT_EQ(row.size(), static_cast<size_t>(t.Picture.Width));
      for (int i = margin; i + margin < t.Picture.Width; ++i) {
        int lo = 255, hi = 0, sum = 0;
        for (int k = -margin; k <= margin; ++k) {
          lo = std::min<int>(lo, row[i + k]);
          hi = std::max<int>(hi, row[i + k]);
          sum += row[i + k];
        }
        if (hi - lo > 2) continue;
        const double at = t.Lines[line].Start + t.PictureBegin * Rate + (i + 0.5) * pixel;
        EXPECT_NEAR(Level(At(env, at), WhiteAmplitude(-3), 0.9), sum / (2.0 * margin + 1), 2.0)
            << FormatName(format) << " line " << line << " pixel " << i;
        ++checked;
      }
    }
    EXPECT_GT(checked, 50) << FormatName(format);
  }
}
