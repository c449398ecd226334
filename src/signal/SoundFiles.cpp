#include "signal/SoundFiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <sndfile.h>
#include <soxr.h>

#include "signal/SignalProcessing.h"

namespace {

// Frames read per call: small enough to stay in cache, large enough that
// the calls cost nothing.
constexpr sf_count_t ReadFrames = 16384;
// 16-bit full scale for libsndfile's normalised float samples (+-1.0).
constexpr float FullScale = 32768.0f;
// The stream's frame count must fit the reader's signed 32-bit count.
constexpr size_t MaxStreamFrames = size_t(std::numeric_limits<int32_t>::max());

struct TSndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using TSndfilePtr = std::unique_ptr<SNDFILE, TSndfileCloser>;

std::string FormatName(int format) {
  SF_FORMAT_INFO info{};
  info.format = format;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return "unknown";
  std::string name = info.name;
  // "FLAC (Free Lossless Audio Codec)" reads as "FLAC".
  const size_t bracket = name.find(" (");
  if (bracket != std::string::npos) name.resize(bracket);
  return name;
}

[[noreturn]] void Refuse(const std::string& fileName, const std::string& reason) {
  throw ERecordingError(fileName + " cannot be read as a recording: " + reason);
}

// Averages the channels of count interleaved frames into mono, in place
// (the mono values take the front of the buffer).
void MixToMono(float* frames, size_t count, int channels) {
  if (channels == 1) return;
  const float scale = 1.0f / float(channels);
  for (size_t i = 0; i < count; ++i) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) sum += frames[i * size_t(channels) + size_t(c)];
    frames[i] = sum * scale;
  }
}

}  // namespace

std::string DescribeSoundFormat(const TSoundFormat& format) {
  return format.Container + ", " + format.Encoding + ", " + std::to_string(format.SampleRate) +
         " Hz, " + std::to_string(format.Channels) + (format.Channels == 1 ? " channel" : " channels");
}

// ---- resampling ----

struct TStreamResampler::TSoxr {
  soxr_t Handle = nullptr;
  ~TSoxr() { soxr_delete(Handle); }
};

TStreamResampler::TStreamResampler(double inRate, double outRate, double gain)
    : FGain(float(gain)) {
  if (!(inRate > 0.0) || !(outRate > 0.0))
    throw std::invalid_argument("resampling needs rates above 0 Hz");
  if (inRate == outRate) return;
  FSoxr = std::make_unique<TSoxr>();
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t error = nullptr;
  FSoxr->Handle = soxr_create(inRate, outRate, 1, &error, &io, &quality, nullptr);
  if (error || !FSoxr->Handle)
    throw std::invalid_argument(std::string("the resampler cannot be set up: ") +
                                (error ? error : "unknown reason"));
}

TStreamResampler::~TStreamResampler() = default;

void TStreamResampler::Append(const float* values, size_t count, std::vector<int16_t>& out) const {
  const size_t start = out.size();
  out.resize(start + count);
  int16_t* target = out.data() + start;
  for (size_t i = 0; i < count; ++i) {
    const float v = std::nearbyint(values[i] * FGain);
    target[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
  }
}

void TStreamResampler::Drain(const float* in, size_t count, std::vector<int16_t>& out) {
  // The output of one call is bounded by the buffer; soxr keeps what does
  // not fit and gives it on the next call.
  const size_t room = std::max<size_t>(4096, size_t(double(count) * 4.0 + 64.0));
  if (FOut.size() < room) FOut.resize(room);
  do {
    size_t used = 0;
    size_t made = 0;
    soxr_process(FSoxr->Handle, in, count, &used, FOut.data(), FOut.size(), &made);
    Append(FOut.data(), made, out);
    if (in) {
      if (used == 0 && made == 0) break;  // nothing moves: never spin
      in += used;
      count -= used;
    }
    if (made < FOut.size() && (!in || count == 0)) break;
  } while (true);
}

void TStreamResampler::Push(std::span<const float> in, std::vector<int16_t>& out) {
  if (in.empty()) return;
  if (!FSoxr) {
    Append(in.data(), in.size(), out);
    return;
  }
  Drain(in.data(), in.size(), out);
}

void TStreamResampler::Finish(std::vector<int16_t>& out) {
  if (FSoxr) Drain(nullptr, 0, out);
}

std::vector<int16_t> ResampleStream(std::span<const int16_t> samples, double inRate,
                                    double outRate, double gain) {
  TStreamResampler resampler(inRate, outRate, gain);
  std::vector<int16_t> out;
  out.reserve(size_t(double(samples.size()) * outRate / inRate) + 16);
  std::vector<float> chunk(static_cast<size_t>(ReadFrames));
  for (size_t at = 0; at < samples.size(); at += chunk.size()) {
    const size_t n = std::min(chunk.size(), samples.size() - at);
    std::copy_n(samples.begin() + at, n, chunk.begin());
    resampler.Push(std::span<const float>(chunk.data(), n), out);
  }
  resampler.Finish(out);
  return out;
}

// ---- reading ----

TConvertedRecording ConvertRecording(const std::string& fileName, int32_t rate) {
  const int64_t started = PerformanceCounter();
  SF_INFO info{};
  TSndfilePtr file(sf_open(fileName.c_str(), SFM_READ, &info));
  if (!file) Refuse(fileName, sf_strerror(nullptr));

  TConvertedRecording result;
  result.From.Container = FormatName(info.format & SF_FORMAT_TYPEMASK);
  result.From.Encoding = FormatName(info.format & SF_FORMAT_SUBMASK);
  result.From.SampleRate = info.samplerate;
  result.From.Channels = info.channels;
  result.From.Frames = info.frames;
  if (info.samplerate < MinRecordingRate || info.samplerate > MaxRecordingRate)
    Refuse(fileName, "its sampling rate of " + std::to_string(info.samplerate) +
                         " Hz is outside " + std::to_string(MinRecordingRate) + " .. " +
                         std::to_string(MaxRecordingRate) + " Hz.");
  if (info.channels < 1) Refuse(fileName, "it has no audio channel.");
  // Compressed formats can overshoot full scale: keep their peaks rather
  // than libsndfile's wrap-around when clipping (we clip ourselves).
  sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_FALSE);

  TStreamResampler resampler(info.samplerate, rate);
  std::vector<int16_t> samples;
  if (info.frames > 0 && info.frames < sf_count_t(MaxStreamFrames))
    samples.reserve(size_t(double(info.frames) * rate / info.samplerate) + 64);
  std::vector<float> frames(size_t(ReadFrames) * size_t(info.channels));
  int64_t read = 0;
  while (samples.size() < MaxStreamFrames) {
    const sf_count_t got = sf_readf_float(file.get(), frames.data(), ReadFrames);
    if (got <= 0) break;
    read += got;
    MixToMono(frames.data(), size_t(got), info.channels);
    for (size_t i = 0; i < size_t(got); ++i) frames[i] *= FullScale;
    resampler.Push(std::span<const float>(frames.data(), size_t(got)), samples);
  }
  resampler.Finish(samples);
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) Refuse(fileName, sf_strerror(file.get()));
  // A length the header states but the file does not hold: cut short.
  if (info.frames > 0 && info.frames != SF_COUNT_MAX && read < info.frames &&
      samples.size() < MaxStreamFrames)
    Refuse(fileName, "it is cut short (" + std::to_string(read) + " of " +
                         std::to_string(info.frames) + " frames).");
  if (read == 0) Refuse(fileName, "it holds no audio.");
  if (samples.size() > MaxStreamFrames) samples.resize(MaxStreamFrames);

  result.Stream = std::make_unique<TWaveStreamInput>(rate, std::move(samples));
  result.Seconds = double(PerformanceCounter() - started) / double(PerformanceFrequency);
  return result;
}

namespace {

// Collects the left sample of every frame the reader replays.
class TLeftChannelCollector final : public TWaveIn {
public:
  explicit TLeftChannelCollector(std::vector<int16_t>& samples) : FSamples(samples) {
    SetBufferSamples(ReadFrames);
  }

protected:
  void DataStart() override { FSamples.reserve(size_t(std::max(TotalFrames(), 0))); }
  void BlockFilled(const int16_t* frames, int32_t validBytes) override {
    TWaveIn::BlockFilled(frames, validBytes);
    for (int32_t i = 0; i < validBytes / 4; ++i) FSamples.push_back(frames[2 * i]);
  }

private:
  std::vector<int16_t>& FSamples;
};

}  // namespace

std::unique_ptr<TWaveStreamInput> LoadWaveStream(TWaveInput& input, const std::string& name) {
  std::vector<int16_t> samples;
  TLeftChannelCollector collector(samples);
  collector.PlayInput(input, name);
  return std::make_unique<TWaveStreamInput>(collector.SampleRate(), std::move(samples));
}

namespace {

int16_t ScaledSample(float x, float gain) {
  return int16_t(std::clamp(std::nearbyint(x * gain), -32768.0f, 32767.0f));
}

}  // namespace

void ScaleSamples(std::span<int16_t> samples, double gain) {
  const float g = float(gain);
  for (int16_t& s : samples) s = ScaledSample(float(s), g);
}

void ScaleSamples(std::span<const float> from, double gain, std::span<int16_t> to) {
  const float g = float(gain);
  const size_t n = std::min(from.size(), to.size());
  for (size_t i = 0; i < n; ++i) to[i] = ScaledSample(from[i], g);
}

const std::vector<std::string>& SoundFileExtensions() {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> list;
    const auto add = [&list](const char* extension) {
      if (!extension || !*extension) return;
      const std::string dotted = std::string(".") + extension;
      // Headerless data says nothing of its rate or sample format.
      if (dotted == ".raw" || dotted == ".vox") return;
      if (std::find(list.begin(), list.end(), dotted) == list.end()) list.push_back(dotted);
    };
    for (const auto& [countCommand, itemCommand] :
         {std::pair{SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR},
          std::pair{SFC_GET_SIMPLE_FORMAT_COUNT, SFC_GET_SIMPLE_FORMAT}}) {
      int count = 0;
      sf_command(nullptr, countCommand, &count, sizeof count);
      for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        if (sf_command(nullptr, itemCommand, &info, sizeof info) == 0) add(info.extension);
      }
    }
    return list;
  }();
  return extensions;
}

bool IsSoundFileExtension(const std::string& extension) {
  const auto& known = SoundFileExtensions();
  return std::find(known.begin(), known.end(), extension) != known.end();
}
