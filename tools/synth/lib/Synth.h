#pragma once

// Test recordings of every picture format: what a receiver's audio output
// gives for a pass, the picture amplitude-modulated on a 2400 Hz carrier,
// together with the ground truth a decoder test checks its output against.
//
// The library is independent of the decoder: it shares none of its code, so
// that a fault in one does not hide in the other. Layouts are documented in
// docs/synth.md and printed by Explain().

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace synth {

// Bad options, unreadable pictures and unwritable files; the message names
// the option or file and what is allowed.
class SynthError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class Format { Noaa, Meteor, Resurs, Okean, Sich, OkeanO, Meteosat, Wefax };

// What NOAA APT channel A carries.
enum class ChannelAContent {
  Visible,              // AVHRR sensor 2 throughout
  Infrared37,           // the 3.7 um sensor 3 throughout
  VisibleThenInfrared,  // sensor 2, then sensor 3 from SwitchLine on
  InfraredThenVisible,  // sensor 3, then sensor 2 from SwitchLine on
};

// The satellite whose thermometer coefficients and thermal-channel wave
// number turn the synthesized levels into the stated temperatures.
enum class SensorModel { Noaa12, Noaa14, Noaa15 };

// An 8-bit greyscale picture, rows top to bottom.
struct Image {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // Width * Height, row-major

  uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  const uint8_t* Row(int y) const { return Pixels.data() + static_cast<size_t>(y) * Width; }
};

// The built-in picture when no picture is given.
enum class BuiltInScene {
  Default,  // the format's own scene (test scene, thermal scene, sea)
  Chart,    // a resolution chart (ChartScene.h)
};

// All impairments are off by default and seeded by Options::Seed.
struct Impairments {
  // White Gaussian noise. SNR in dB = 10 log10(P_white / P_noise): P_white
  // is the power of an unmodulated carrier at the white level (A^2 / 2 for
  // the white amplitude A set by LevelDb), P_noise the noise power over the
  // whole band 0 .. Fs/2. Fading and the pass profile lower the signal, not
  // the noise.
  std::optional<double> SnrDb;
  double FadingDb = 0;      // slow fading: the level wanders between 0 and -FadingDb dB
  bool Pass = false;        // the signal rises out of the noise and sinks back into it
                            // (amplitude sin^2 over the recording; 30 dB SNR when SnrDb is unset)
  // Horizon ramps: over the first RampSeconds the SNR (with FmCnrDb the
  // CNR) rises linearly in dB from RampFromDb to its plateau (SnrDb, 30 dB
  // when unset; or FmCnrDb), and over the last RampSeconds it falls back.
  double RampSeconds = 0;
  double RampFromDb = -6;
  // Through an FM receiver: the audio frequency-modulates a carrier (17 kHz
  // peak deviation at the white level), noise joins it for this carrier to
  // noise ratio in a 40 kHz IF, and a discriminator and a 4.8 kHz audio
  // low-pass give the audio back. With Pass or fading the carrier, and so
  // the CNR, follows the profile while the audio keeps its level.
  std::optional<double> FmCnrDb;
  double DopplerHz = 0;     // carrier sweeps from +DopplerHz to -DopplerHz over the recording
  double WobblePercent = 0; // tape speed wobble, peak deviation of the speed in percent
  double WobbleHz = 0.8;    // rate of the main wobble component
};

struct Options {
  synth::Format Format = synth::Format::Noaa;
  double Seconds = 120;        // length of the file, at the header's rate
  uint64_t Seed = 1;           // noise, fading and wobble; the test scene does not depend on it
  int HeaderRate = 11025;      // Hz, written into the wave header
  std::optional<double> TrueRate;  // Hz the recorder really sampled at; default HeaderRate
  int Channels = 1;            // 1 or 2 (the same signal on both)
  int Bits = 16;               // integer samples: 8, 16, 24 or 32; float samples: 32 or 64
  bool FloatSamples = false;   // IEEE float samples (format tag 3), full scale +-1.0
  bool Extensible = false;     // a WAVE_FORMAT_EXTENSIBLE "fmt " chunk (40 bytes)
  double LevelDb = -3;         // peak of the white carrier, dB relative to full scale
  double ModulationDepth = 0.9;  // black (zero modulation) lies at (1 - depth) of the white envelope
  double CarrierHz = 2400;
  double StartPhase = 0;       // 0 <= phase < 1: where in a line the recording starts
  double Contrast = 1;         // 0 .. 1: picture levels pulled towards mid-grey (not NOAA)
  // The video as the transmitter sends it: each word or element held, then
  // through its video filter (flat to 1.9 kHz, nothing above 2.4 kHz). With
  // hard steps each sample carries the mean level over its own period.
  bool HardSteps = false;
  BuiltInScene Scene = BuiltInScene::Default;
  Impairments Impair;

  // NOAA APT
  ChannelAContent ChannelA = ChannelAContent::Visible;
  int SwitchLine = 0;          // transmission line of the channel-A switch (switching contents only)
  SensorModel Sensor = SensorModel::Noaa14;
  int FrameLine = 0;           // 0..127: transmission line on which a telemetry frame (wedge 1) starts
  int MarkerLine = 0;          // 0..119: transmission line on which a minute marker starts

  // Pictures: empty means the built-in test scene. For NOAA the first is
  // channel A and the second channel B (one picture serves both channels).
  // A picture is resampled to the picture area's width and the number of
  // lines that carry it.
  std::vector<std::filesystem::path> PictureFiles;
  std::vector<Image> PictureImages;  // in-memory alternative, used when PictureFiles is empty

  // NOAA over a predicted pass: with an element set file, the pictures show
  // land and sea from the map along the pass of Satellite (empty: the first
  // NOAA in the file) that starts at StartTime.
  std::filesystem::path ElementsFile;
  std::string Satellite;
  std::optional<int64_t> StartTime;  // Unix seconds, UTC, of the first sample
  std::filesystem::path MapFile;     // empty: the map shipped with the program

  // Meteosat: the 50-character header of the first complete line (padded
  // with blanks or cut); empty gives the default text.
  std::string MeteosatHeader;
};

// One stretch of the line layout, in seconds from the line start.
struct Segment {
  double Begin = 0;
  double End = 0;
  std::string What;  // e.g. "sync: 7 cycles of 1040 Hz", "picture (909 px)"
};

// Ground truth of one transmitted line that overlaps the recording.
struct LineTruth {
  int Line = 0;          // transmission line number; 0 is the line holding the first sample
  double Start = 0;      // sample position (fractional, 0 = first sample) of the line start;
                         // the first line's start is negative when StartPhase > 0
  int PictureRow = -1;   // row of Truth::Picture this line carries, -1 for none
  bool Reversed = false; // the row is sent right to left
};

// A reference area of the NOAA thermal scene with its temperature.
struct ThermalPatch {
  std::string Name;
  double Level = 0;    // channel B video level, 0 .. 255
  double Kelvin = 0;
  double Celsius = 0;  // Kelvin - 273.15
};

// Where one word of one line looks (WGS-84).
struct GeoTruth {
  int Line = 0;  // index into Truth::Lines
  int Word = 0;  // 0 .. 908 of the image area
  double LatitudeDeg = 0;
  double LongitudeDeg = 0;
};

// A NOAA pass over the map (Options::ElementsFile).
struct PassTruth {
  std::string Satellite;         // the element set's name
  double ElementsEpochJulianDate = 0;
  int64_t StartUnixSeconds = 0;  // UTC time of the recording's first sample
  bool Northbound = false;
  Image Land;                    // 909 x lines: 1 land, 0 sea, row i for Truth::Lines[i]
  std::vector<GeoTruth> Places;  // words 0, 454, 908 of the first, middle and last line
};

struct NoaaTruth {
  // Video levels (0 .. 255) of the 16 telemetry wedges, index 0 = wedge 1;
  // WedgeA while channel A carries the visible sensor.
  std::array<double, 16> WedgeA{};
  std::array<double, 16> WedgeB{};
  std::array<double, 16> WedgeA37{};     // channel A while it carries the 3.7 um sensor
  std::array<int, 4> PrtCounts{};        // 10-bit thermometer counts of wedges 10 .. 13
  std::array<double, 4> PrtKelvin{};
  double BlackBodyKelvin = 0;            // mean of the four thermometers
  double PatchCount = 0;                 // wedge 14, 10-bit count
  double SpaceLevelB = 0;                // channel B space view, video level
  double BackScanB = 0;                  // channel B black-body view (wedge 15), video level
  double WaveNumber = 0;                 // cm^-1 of the thermal channel of Sensor
  double ResponseSlope = 0;              // channel B: level = ResponseSlope * radiance + ResponseOffset
  double ResponseOffset = 0;             // radiance in mW / (m^2 sr cm^-1); space taken as 100 K
  std::vector<ThermalPatch> Patches;     // of the built-in thermal scene; empty for a given picture
  int FrameLine = 0;                     // a line on which wedge 1 starts (period 128)
  int MarkerLine = 0;                    // a line on which a minute marker starts (period 120)
  ChannelAContent ChannelA = ChannelAContent::Visible;
  int SwitchLine = -1;                   // first line of the second channel-A sensor, -1 for none
  std::vector<int> ChannelASensor;       // per LineTruth: 2 (visible) or 3 (3.7 um)
  std::optional<PassTruth> Pass;         // with Options::ElementsFile
};

// The video of every line as it was sent, before the transmitter's filter:
// line k's runs are [First[k], First[k + 1]) of End and Level, run i holding
// Level[i] up to End[i] (seconds from the line start; from the previous
// run's end, or the line start).
struct SentVideo {
  std::vector<uint32_t> First;
  std::vector<float> End;
  std::vector<float> Level;
};

struct Truth {
  synth::Format Format = synth::Format::Noaa;
  double LinesPerSecond = 2;
  double SamplesPerLine = 0;   // at the true rate, without wobble
  double TrueRate = 0;
  std::vector<Segment> Layout; // the line layout (NOAA: words 0..2079 as times)
  std::vector<LineTruth> Lines;
  // Picture areas as the finished picture should show them, one row per
  // line that carries a picture row. NOAA: channel A here, channel B in PictureB.
  Image Picture;
  Image PictureB;
  double PictureBegin = 0;     // seconds from the line start: where the picture area lies
  double PictureEnd = 0;
  double PictureBBegin = 0;    // NOAA channel B
  double PictureBEnd = 0;
  std::string MeteosatHeader;  // the 50 characters sent
  int MeteosatHeaderLine = -1; // transmission line carrying it
  NoaaTruth Noaa;              // NOAA only
  // The first word (element) of the sync burst that opens a decoded row,
  // seconds from the line start: NOAA's sync A follows four black words.
  double RowOrigin = 0;
  bool HardSteps = false;      // no transmitter filter (Options::HardSteps)
  SentVideo Sent;

  // Video level (0 .. 255) of channel B for a temperature, and back (NOAA).
  double LevelOfKelvin(double kelvin) const;
  double KelvinOfLevel(double level) const;
  // The row a line carries, in the order it is sent (reversed when the line
  // sends its row right to left); empty for a line without a picture row.
  std::vector<uint8_t> SentRow(const LineTruth& line, bool channelB = false) const;
};

struct Recording {
  int HeaderRate = 11025;
  int Channels = 1;
  int Bits = 16;
  bool FloatSamples = false;
  bool Extensible = false;
  // One per frame; stereo files repeat each, 8-bit files round them, wider
  // and float files hold them exactly (the signal has 16 bits of precision).
  std::vector<int16_t> Samples;
  synth::Truth Truth;
};

// Builds the recording. Throws SynthError for bad options or pictures.
Recording Synthesize(const Options& options);

// The wave file's bytes (RIFF "WAVE": PCM, or IEEE float; the extensible
// header when asked for).
std::vector<uint8_t> EncodeWave(const Recording& recording);
// Writes the file through a temporary name in the same folder and a rename;
// throws SynthError naming the path when it cannot be written.
void WriteWave(const std::filesystem::path& path, const Recording& recording);

// The layout and the ground truth as readable text (the program's --explain).
std::string Explain(const Recording& recording);

// "noaa", "meteor", "resurs", "okean", "sich", "okeano", "meteosat", "wefax".
const char* FormatName(Format format);
std::optional<Format> ParseFormat(const std::string& name);

}  // namespace synth
