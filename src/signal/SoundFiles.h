#pragma once

// Recordings in other forms than the 8/16-bit PCM wave file at the decoding
// rate that the wave reader replays as it is: any sample format, container
// and rate that libsndfile reads, mixed to mono and converted with libsoxr
// into a 16-bit mono stream held in memory, which the reader then replays.
// A rate far from any recorder's clock is corrected with the same resampler
// (a clock near nominal has its own, signal/ClockResampler).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "signal/Declipping.h"
#include "signal/WaveCommon.h"

// A recording that cannot be read or converted; the message names the file
// and the reason.
class ERecordingError : public EWaveInError {
public:
  using EWaveInError::EWaveInError;
};

// Rates a recording may be made at, Hz.
constexpr int32_t MinRecordingRate = 8000;
constexpr int32_t MaxRecordingRate = 192000;

// What a recording was before its conversion, in libsndfile's names.
struct TSoundFormat {
  std::string Container;  // "FLAC", "WAV", "OGG", ...
  std::string Encoding;   // "Signed 16 bit PCM", "32 bit float", "Vorbis", ...
  int32_t SampleRate = 0; // Hz
  int32_t Channels = 0;
  int64_t Frames = 0;
};

// One line for the statistics, e.g. "FLAC, Signed 16 bit PCM, 48000 Hz, 2 channels".
std::string DescribeSoundFormat(const TSoundFormat& format);

// Clipping found in the recording at its own rate and rebuilt before the
// conversion, where the flat tops are still flat (a resampling smears them
// into overshoots that no longer look clipped).
struct TSourceDeclipping {
  TClipping Clipping;     // found on the channels' mix, at the recording's rate
  int64_t Samples = 0;    // mixed samples looked at as a whole
  double Gain = 1.0;      // brought the rebuilt peaks into the 16-bit range
  double Seconds = 0.0;   // finding and rebuilding, elapsed
};

struct TConvertedRecording {
  std::unique_ptr<TWaveStreamInput> Stream;  // at the rate asked for
  TSoundFormat From;
  TSourceDeclipping Declipped;
  double Seconds = 0.0;  // reading and converting, elapsed
  // Why the recording ended before the length it states ("is cut short
  // (4096 of 1323000 frames)", "is damaged after 4096 frames (...)"), or
  // what a damaged stretch cost ("..., 4096 frames skipped": reading went on
  // after it, the skipped frames silent), or empty. What it holds is
  // converted all the same.
  std::string Damage;
};

// How a conversion shares out its work. A recording whose frames libsndfile
// seeks to exactly (plain samples, FLAC, Vorbis, Opus) is cut into segments
// of about ten seconds, converted side by side and joined; the joined
// stream lies within 1 LSB of a one-pass conversion, and the cut does not
// depend on the thread count. Other encodings (MP3, ADPCM) are read in one
// pass.
struct TConversionWork {
  int32_t Threads = 0;     // up to this many threads (0: WorkerThreadCount())
  bool Segmented = true;   // false: one pass whatever the encoding
  // Clipping judged on the whole mix at the recording's rate (in segments:
  // once one of them clips by the same rules on its own) and, where found,
  // rebuilt and scaled into range before a one-pass resampling; an
  // unclipped recording converts exactly as without.
  bool Declip = false;
};

// Reads the whole recording and converts it to a 16-bit mono stream at rate
// (Hz): channels averaged, resampled with libsoxr's high quality, rounded
// and limited to the 16-bit range. A file cut short or damaged gives what
// it holds, and Damage says why (an MP3's length is only an estimate: it is
// read to its end without a word). Throws ERecordingError naming the file
// when libsndfile cannot open it (its own reason), when it holds no frames,
// or its rate is outside MinRecordingRate .. MaxRecordingRate.
TConvertedRecording ConvertRecording(const std::string& fileName, int32_t rate,
                                     const TConversionWork& work = {});
// The same for a recording's bytes in memory; name stands for the file in
// the messages.
TConvertedRecording ConvertRecording(std::span<const uint8_t> bytes, const std::string& name,
                                     int32_t rate, const TConversionWork& work = {});

// The left channel of a wave file the reader replays (what the chain's
// channel selection takes from it), as a stream in memory. framesMissing,
// when given, gets the frames the file no longer held when they were read
// (TWaveIn::FramesMissing).
std::unique_ptr<TWaveStreamInput> LoadWaveStream(TWaveInput& input, const std::string& name,
                                                 int64_t* framesMissing = nullptr);

// Every sample times gain, rounded and limited to the 16-bit range.
void ScaleSamples(std::span<int16_t> samples, double gain);
// The same from samples held as floats into to (of from's size).
void ScaleSamples(std::span<const float> from, double gain, std::span<int16_t> to);

// The extensions (lower case, with the dot) of the containers libsndfile
// reads that carry their own header, in no particular order.
const std::vector<std::string>& SoundFileExtensions();
// extension: lower case, with the dot.
bool IsSoundFileExtension(const std::string& extension);

// Streaming conversion of mono float samples (16-bit scale) to 16-bit
// samples at another rate, gain applied, through libsoxr's high-quality
// resampler; at equal rates the samples are only scaled and rounded. The
// output is aligned with the input: sample n of the output lies at time
// n / outRate of the input.
class TStreamResampler {
public:
  // Rates in Hz, > 0; throws std::invalid_argument otherwise or when the
  // resampler cannot be created.
  TStreamResampler(double inRate, double outRate, double gain = 1.0);
  ~TStreamResampler();
  TStreamResampler(const TStreamResampler&) = delete;
  TStreamResampler& operator=(const TStreamResampler&) = delete;

  // Converts in and appends what is ready to out.
  void Push(std::span<const float> in, std::vector<int16_t>& out);
  // Appends the rest; no Push may follow.
  void Finish(std::vector<int16_t>& out);

private:
  void Drain(const float* in, size_t count, std::vector<int16_t>& out);
  void Append(const float* values, size_t count, std::vector<int16_t>& out) const;

  struct TSoxr;
  std::unique_ptr<TSoxr> FSoxr;  // null at equal rates
  float FGain;
  std::vector<float> FOut;  // one call's output
};

// The whole stream resampled from inRate to outRate with gain, as above.
std::vector<int16_t> ResampleStream(std::span<const int16_t> samples, double inRate,
                                    double outRate, double gain = 1.0);
