#include "signal/SoundFiles.h"
#include "formats/DecodeFormats.h"

#include "files/StopSignals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <numeric>
#include <stdexcept>

#include <sndfile.h>
#include <soxr.h>

#include "signal/SignalProcessing.h"
#include "signal/WorkerThreads.h"

namespace {

// Frames read per call: small enough to stay in cache, large enough that
// the calls cost nothing.
constexpr sf_count_t ReadFrames = 16384;
// 16-bit full scale for libsndfile's normalised float samples (+-1.0).
constexpr float FullScale = 32768.0f;
// The stream's frame count must fit the reader's signed 32-bit count.
constexpr size_t MaxStreamFrames = size_t(std::numeric_limits<int32_t>::max());
// The subcarrier of every format, whose clipped peaks are rebuilt.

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

// libsndfile's reason in the words of the program's messages:
// "Error : flac decoder lost sync." reads "flac decoder lost sync", and its
// internal errors ("Internal error : SF_INFO struct incomplete.") say what
// that means for the user.
std::string SndfileReason(SNDFILE* file) {
  std::string text = sf_strerror(file);
  if (text.rfind("Internal error", 0) == 0) return "its format is not one libsndfile can read";
  for (const char* prefix : {"Error : ", "Error: "})
    if (text.rfind(prefix, 0) == 0) text.erase(0, std::strlen(prefix));
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

[[noreturn]] void Refuse(const std::string& fileName, const std::string& reason) {
  throw ERecordingError(fileName + " cannot be read as a recording: " + reason);
}

// v limited to the 16-bit range and rounded to the nearest (ties to even,
// as nearbyint does in the default mode) by the float format's own
// rounding at 1.5 * 2^23: plain arithmetic that the compiler vectorises,
// where nearbyint is a library call in the baseline build. A NaN (which
// the pushed samples never are) gives silence.
inline int16_t Rounded16(float v) {
  v = v == v ? std::min(std::max(v, -32768.0f), 32767.0f) : 0.0f;
  return int16_t(int32_t((v + 12582912.0f) - 12582912.0f));
}

// What a mixed sample may be, in 16-bit scale: 18 dB above full scale
// keeps any codec's overshoot, and bounds what a float file may hold
// (huge values, infinities) before the converter's filters spread it.
constexpr float MixLimit = 8.0f * FullScale;

// The sample at 16-bit scale, bounded; a NaN is silence.
inline float Bounded(float value) {
  const float v = value == value ? value : 0.0f;
  return std::min(std::max(v, -MixLimit), MixLimit);
}

typedef float Float4 __attribute__((vector_size(16)));

// Four samples at once, as Bounded: written with vector types, since the
// compiler keeps the scalar form's comparisons as branches.
inline Float4 Bounded(Float4 v) {
  const Float4 low = Float4{} - MixLimit, high = Float4{} + MixLimit;
  v = v == v ? v : Float4{};
  v = v < low ? low : v;
  return v > high ? high : v;
}

// Averages the channels of count interleaved frames into mono at 16-bit
// scale, bounded, in place (the mono values take the front of the buffer:
// each is written behind every frame still to be read).
void MixToMono(float* frames, size_t count, int channels) {
  const float scale = FullScale / float(channels);
  size_t i = 0;
  if (channels <= 2) {
    for (; i + 4 <= count; i += 4) {
      Float4 a, b;
      std::memcpy(&a, frames + i * size_t(channels), sizeof a);
      if (channels == 2) {
        std::memcpy(&b, frames + 2 * i + 4, sizeof b);
        a = __builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7);
      }
      const Float4 mono = Bounded(a * scale);
      std::memcpy(frames + i, &mono, sizeof mono);
    }
  }
  for (; i < count; ++i) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) sum += frames[i * size_t(channels) + size_t(c)];
    frames[i] = Bounded(sum * scale);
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
  for (size_t i = 0; i < count; ++i) target[i] = Rounded16(values[i] * FGain);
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

namespace {

template <typename Sample>
std::vector<int16_t> ResampleAll(std::span<const Sample> samples, double inRate, double outRate,
                                 double gain) {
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

}  // namespace

std::vector<int16_t> ResampleStream(std::span<const int16_t> samples, double inRate,
                                    double outRate, double gain) {
  return ResampleAll(samples, inRate, outRate, gain);
}

// ---- reading ----

namespace {

// Bytes in memory as a libsndfile file: one cursor per open handle.
struct TMemoryCursor {
  std::span<const uint8_t> Bytes;
  sf_count_t At = 0;
};

sf_count_t MemoryLength(void* user) { return sf_count_t(static_cast<TMemoryCursor*>(user)->Bytes.size()); }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
  auto& cursor = *static_cast<TMemoryCursor*>(user);
  const sf_count_t size = sf_count_t(cursor.Bytes.size());
  const sf_count_t base = whence == SEEK_CUR ? cursor.At : whence == SEEK_END ? size : 0;
  // Offsets that would overflow or land before the start leave the cursor
  // where it is, as a file's lseek refuses them.
  if ((offset > 0 && base > std::numeric_limits<sf_count_t>::max() - offset) || base + offset < 0)
    return -1;
  cursor.At = base + offset;
  return cursor.At;
}

sf_count_t MemoryRead(void* dst, sf_count_t count, void* user) {
  auto& cursor = *static_cast<TMemoryCursor*>(user);
  const sf_count_t size = sf_count_t(cursor.Bytes.size());
  if (count <= 0 || cursor.At >= size) return 0;
  const sf_count_t n = std::min(count, size - cursor.At);
  std::memcpy(dst, cursor.Bytes.data() + cursor.At, size_t(n));
  cursor.At += n;
  return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemoryTell(void* user) { return static_cast<TMemoryCursor*>(user)->At; }

// One open libsndfile handle and what it reads from.
struct TSoundHandle {
  std::unique_ptr<TMemoryCursor> Cursor;  // bytes in memory; null for a named file
  TSndfilePtr File;                       // closed before the cursor goes
};

// A recording that can be opened any number of times, for readers working
// side by side: a file by name, or bytes in memory.
class TSoundSource {
public:
  explicit TSoundSource(std::string fileName) : FFileName(std::move(fileName)) {}
  explicit TSoundSource(std::span<const uint8_t> bytes) : FBytes(bytes), FInMemory(true) {}

  // A new handle at the start; its File is null when libsndfile refuses
  // (sf_strerror(nullptr) says why).
  TSoundHandle Open(SF_INFO& info) const {
    TSoundHandle handle;
    info = SF_INFO{};
    if (!FInMemory) {
      handle.File.reset(sf_open(FFileName.c_str(), SFM_READ, &info));
    } else {
      static SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
      handle.Cursor = std::make_unique<TMemoryCursor>(TMemoryCursor{FBytes, 0});
      handle.File.reset(sf_open_virtual(&io, SFM_READ, &info, handle.Cursor.get()));
    }
    // Compressed formats can overshoot full scale: keep their peaks rather
    // than libsndfile's wrap-around when clipping (we clip ourselves).
    if (handle.File) sf_command(handle.File.get(), SFC_SET_CLIPPING, nullptr, SF_FALSE);
    return handle;
  }

private:
  std::string FFileName;
  std::span<const uint8_t> FBytes;
  bool FInMemory = false;
};

// Reads up to `frames` frames (every one left when negative) and pushes
// them, mixed to mono at 16-bit scale, through the resampler into out,
// stopping early once out holds `limit` samples; mixed, when given, gets
// the mix itself rounded to 16 bits. Returns the frames read.
int64_t ConvertFrames(SNDFILE* file, int channels, int64_t frames, TStreamResampler& resampler,
                      std::vector<float>& buffer, std::vector<int16_t>& out, size_t limit,
                      std::vector<int16_t>* mixed = nullptr) {
  int64_t read = 0;
  // A stop signal ends the conversion too; the run then ends without a picture.
  while ((frames < 0 || read < frames) && out.size() < limit && !StopSignal()) {
    const sf_count_t want = frames < 0 ? ReadFrames : std::min<sf_count_t>(ReadFrames, frames - read);
    const sf_count_t got = sf_readf_float(file, buffer.data(), want);
    if (got <= 0) break;
    read += got;
    MixToMono(buffer.data(), size_t(got), channels);
    if (mixed) {
      const size_t at = mixed->size();
      mixed->resize(at + size_t(got));
      for (size_t i = 0; i < size_t(got); ++i) (*mixed)[at + i] = Rounded16(buffer[i]);
    }
    resampler.Push(std::span<const float>(buffer.data(), size_t(got)), out);
  }
  return read;
}

// Containers whose stated length is an estimate (an MP3 without an exact
// frame count, as sox writes them): fewer frames are no damage.
bool LengthIsEstimate(const SF_INFO& info) {
  return (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
}

bool SeeksExactly(const SF_INFO& info);

// Where reading can go on after a damaged stretch that ends a read at
// frame `at`: a fresh handle seeks to the next block of 4096 frames, then to
// ever farther ones (a file cut short has none before its stated end, and
// doubling steps find that out in a few tries). -1 when there is none.
int64_t ResumeAfterDamage(const TSoundSource& source, const SF_INFO& info, int64_t at,
                          TSoundHandle& handle) {
  for (int64_t step = 4096; at + step < int64_t(info.frames) && !StopSignal(); step *= 2) {
    SF_INFO own;
    handle = source.Open(own);
    if (!handle.File) return -1;
    if (sf_seek(handle.File.get(), at + step, SEEK_SET) == at + step) return at + step;
  }
  return -1;
}

// Silence for the frames a damaged stretch lost, so that what follows keeps
// its time.
void PushSilence(int64_t frames, TStreamResampler& resampler, std::vector<float>& buffer,
                 std::vector<int16_t>& out, std::vector<int16_t>* mixed) {
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  for (int64_t left = frames; left > 0;) {
    const size_t n = size_t(std::min<int64_t>(left, ReadFrames));
    resampler.Push(std::span<const float>(buffer.data(), n), out);
    if (mixed) mixed->insert(mixed->end(), n, int16_t(0));
    left -= int64_t(n);
  }
}

// The one-pass conversion; damage says why it ended before the stated
// length, or what it skipped. Refuses a file that gives no audio at all.
std::vector<int16_t> ConvertWhole(const TSoundSource& source, SNDFILE* file, const SF_INFO& info,
                                  int32_t rate, const std::string& fileName,
                                  std::vector<int16_t>* mixed, std::string& damage) {
  TStreamResampler resampler(info.samplerate, rate);
  std::vector<int16_t> samples;
  // A header's length is a guess at most (and may lie): reserve no more
  // than an hour's stream up front.
  if (info.frames > 0)
    samples.reserve(size_t(std::min<double>(double(info.frames) * rate / info.samplerate + 64,
                                            3600.0 * rate)));
  std::vector<float> buffer(size_t(ReadFrames) * size_t(info.channels));
  int64_t read =
      ConvertFrames(file, info.channels, -1, resampler, buffer, samples, MaxStreamFrames, mixed);
  const bool failed = sf_error(file) != SF_ERR_NO_ERROR;
  const std::string failure = failed ? SndfileReason(file) : std::string();
  if (read == 0) {
    resampler.Finish(samples);
    Refuse(fileName, failed ? failure + "." : "it holds no audio.");
  }
  const bool statedLength = info.frames > 0 && info.frames != SF_COUNT_MAX && !LengthIsEstimate(info);
  // Past damage in a file that seeks exactly, reading goes on where it can.
  const int64_t firstDamage = read;
  int64_t position = read, skipped = 0;
  TSoundHandle resumed;
  while (statedLength && SeeksExactly(info) && position < info.frames &&
         samples.size() < MaxStreamFrames) {
    const int64_t at = ResumeAfterDamage(source, info, position, resumed);
    if (at < 0) break;
    PushSilence(at - position, resampler, buffer, samples, mixed);
    skipped += at - position;
    const int64_t got = ConvertFrames(resumed.File.get(), info.channels, -1, resampler, buffer,
                                      samples, MaxStreamFrames, mixed);
    read += got;
    position = at + got;
  }
  resampler.Finish(samples);
  const std::string why = failed ? " (" + failure + ")" : "";
  if (skipped > 0)
    damage = "is damaged after " + std::to_string(firstDamage) + " frames" + why + ", " +
             std::to_string(skipped) + " frames skipped";
  else if (failed)
    damage = "is damaged after " + std::to_string(read) + " frames" + why;
  else if (statedLength && read < info.frames && samples.size() < MaxStreamFrames)
    damage = "is cut short (" + std::to_string(read) + " of " + std::to_string(info.frames) +
             " frames)";
  if (samples.size() > MaxStreamFrames) samples.resize(MaxStreamFrames);
  return samples;
}

// Encodings whose every frame libsndfile seeks to exactly: plain samples,
// FLAC's lossless blocks, and Vorbis and Opus, whose seeks it primes with
// the packets before (a segment's margin adds to Opus's pre-roll). MP3's
// frames and ADPCM's blocks are left to one pass.
bool SeeksExactly(const SF_INFO& info) {
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: case SF_FORMAT_PCM_16: case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: case SF_FORMAT_DOUBLE: case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: case SF_FORMAT_VORBIS: case SF_FORMAT_OPUS:
      return info.seekable != 0;
    default:
      return false;
  }
}

// The cut of a recording into segments that convert apart and join
// exactly. The converter's phase repeats every Period input frames (the
// rates' ratio in lowest terms, times 64 for its halving stages), so a
// segment starting on a multiple of it starts on a whole output sample with
// the phases a one-pass conversion has there. Each segment is converted
// with Margin frames before and after it, which settle the filters and are
// then dropped.
struct TSegmentPlan {
  int64_t Period = 0;    // input frames
  int64_t Length = 0;    // input frames per segment, a multiple of Period
  int64_t Margin = 0;    // input frames, a multiple of Period
  int64_t Count = 0;
  int64_t InPerPeriod = 0, OutPerPeriod = 0;  // frames of one period at each rate

  int64_t OutputAt(int64_t inputFrame) const { return inputFrame / Period * OutPerPeriod; }
};

// About ten seconds a segment: enough that the margins cost 2 %, small
// enough that the threads share a pass evenly.
constexpr double SegmentSeconds = 10.0;
// The margin on each side: eight times the high-quality converter's
// response (measured at most 130 output samples either side of an impulse,
// 12 ms, from 8000 to 192000 Hz), and beyond the 80 ms with which
// libsndfile primes an Opus stream after a seek.
constexpr double MarginSeconds = 0.1;

TSegmentPlan PlanSegments(int64_t frames, int32_t inRate, int32_t outRate) {
  TSegmentPlan plan;
  const int64_t common = std::gcd(int64_t(inRate), int64_t(outRate));
  plan.InPerPeriod = inRate / common;
  plan.OutPerPeriod = outRate / common;
  const int64_t halvings = 64 / std::gcd(plan.InPerPeriod, int64_t(64));
  plan.Period = plan.InPerPeriod * halvings;
  plan.OutPerPeriod *= halvings;
  const auto periods = [&](double seconds) {
    return std::max<int64_t>(1, int64_t(std::ceil(seconds * inRate / double(plan.Period))));
  };
  plan.Length = periods(SegmentSeconds) * plan.Period;
  plan.Margin = periods(MarginSeconds) * plan.Period;
  plan.Count = (frames + plan.Length - 1) / plan.Length;
  return plan;
}

// Converts segment `index` of the plan into piece (its part of the stream
// only); false when the file does not give the frames its header promised
// (the one-pass conversion then says why). converted: the thread's work
// buffer. mixed, when given, gets the segment's own frames mixed, and
// clips whether they clip on their own.
bool ConvertSegment(const TSoundSource& source, const SF_INFO& info, int32_t rate,
                    const TSegmentPlan& plan, int64_t index, std::vector<int16_t>& piece,
                    std::vector<int16_t>& converted, std::vector<int16_t>* mixed, bool& clips) {
  SF_INFO own;
  const TSoundHandle handle = source.Open(own);
  if (!handle.File || own.frames != info.frames || own.channels != info.channels) return false;
  const int64_t first = index * plan.Length;
  const int64_t last = std::min(first + plan.Length, int64_t(info.frames));
  const int64_t from = std::max<int64_t>(0, first - plan.Margin);
  const int64_t to = std::min(last + plan.Margin, int64_t(info.frames));
  if (sf_seek(handle.File.get(), from, SEEK_SET) != from) return false;
  TStreamResampler resampler(info.samplerate, rate);
  converted.clear();
  std::vector<float> buffer(size_t(ReadFrames) * size_t(info.channels));
  if (mixed) mixed->clear();
  const int64_t read = ConvertFrames(handle.File.get(), info.channels, to - from, resampler, buffer,
                                     converted, std::numeric_limits<size_t>::max(), mixed);
  if (read != to - from || sf_error(handle.File.get()) != SF_ERR_NO_ERROR) return false;
  // Frames beyond the header's count are read by the one pass: leave the
  // file to it rather than drop them.
  if (to == int64_t(info.frames) && sf_readf_float(handle.File.get(), buffer.data(), 1) > 0)
    return false;
  resampler.Finish(converted);
  // The output of the margin before the segment is dropped; the last
  // segment keeps everything after its start.
  const size_t skip = size_t(plan.OutputAt(first - from));
  if (skip > converted.size()) return false;
  const size_t keep = last == int64_t(info.frames) ? converted.size() - skip
                                                   : size_t(plan.OutputAt(last - first));
  if (skip + keep > converted.size()) return false;
  piece.assign(converted.begin() + std::ptrdiff_t(skip), converted.begin() + std::ptrdiff_t(skip + keep));
  if (mixed) {
    mixed->erase(mixed->begin() + std::ptrdiff_t(last - from), mixed->end());
    mixed->erase(mixed->begin(), mixed->begin() + std::ptrdiff_t(first - from));
    clips = FindClipping(*mixed, double(CarrierHz) / info.samplerate).Found();
  }
  return true;
}

// The pieces end to end into joined, each released once it is copied and
// the released memory handed back to the system as the copy goes, so that
// the stream is not held twice.
void JoinReleasing(std::vector<std::vector<int16_t>>& pieces, std::vector<int16_t>& joined) {
  size_t total = 0;
  for (const auto& piece : pieces) total += piece.size();
  joined.clear();
  joined.reserve(total);
  constexpr size_t TrimEvery = size_t(16) << 20;  // bytes of pieces
  size_t released = 0;
  for (auto& piece : pieces) {
    joined.insert(joined.end(), piece.begin(), piece.end());
    released += piece.size() * sizeof(int16_t);
    std::vector<int16_t>().swap(piece);
    if (released >= TrimEvery) {
      malloc_trim(0);
      released = 0;
    }
  }
}

// The whole recording mixed to mono and rounded to 16 bits at its own rate,
// as the conversion's mix gives it.
void ReadMix(const TSoundSource& source, const SF_INFO& info, std::vector<int16_t>& mixed) {
  SF_INFO own;
  const TSoundHandle handle = source.Open(own);
  if (!handle.File) return;
  mixed.reserve(size_t(info.frames));
  std::vector<float> buffer(size_t(ReadFrames) * size_t(info.channels));
  for (sf_count_t got; (got = sf_readf_float(handle.File.get(), buffer.data(), ReadFrames)) > 0;) {
    MixToMono(buffer.data(), size_t(got), info.channels);
    for (size_t i = 0; i < size_t(got); ++i) mixed.push_back(Rounded16(buffer[i]));
  }
}

// The conversion in segments on up to `threads` threads, or false when
// the recording does not lend itself (or a segment failed). mixed, when
// given, gets the whole mix where some segment clips on its own, else
// nothing: the look at each segment costs a share of the threads' time,
// the whole recording's look is left to a recording that may clip.
bool ConvertInSegments(const TSoundSource& source, const SF_INFO& info, int32_t rate,
                       int32_t threads, std::vector<int16_t>& samples,
                       std::vector<int16_t>* mixed) {
  if (!SeeksExactly(info) || info.frames <= 0 || info.frames == SF_COUNT_MAX) return false;
  const TSegmentPlan plan = PlanSegments(info.frames, info.samplerate, rate);
  if (plan.Count < 2 || double(info.frames) * rate / info.samplerate >= double(MaxStreamFrames))
    return false;
  // A header may promise far more than the file holds: the last frame it
  // names is read first, before any segment is started.
  {
    SF_INFO own;
    const TSoundHandle handle = source.Open(own);
    std::vector<float> frame(size_t(info.channels));
    if (!handle.File || sf_seek(handle.File.get(), info.frames - 1, SEEK_SET) != info.frames - 1 ||
        sf_readf_float(handle.File.get(), frame.data(), 1) != 1)
      return false;
  }
  // Each segment's part is kept apart until all have been read, so that
  // memory follows what the file really holds.
  std::vector<std::vector<int16_t>> pieces(size_t(plan.Count));
  std::atomic<bool> failed{false}, clips{false};
  std::atomic<int64_t> next{0};
  const int32_t workers = int32_t(std::min<int64_t>(plan.Count, threads));
  RunPieces(size_t(workers), workers, [&](size_t) {
    std::vector<int16_t> converted, mix;
    converted.reserve(size_t(plan.OutputAt(plan.Length + 2 * plan.Margin + plan.Period)) + 64);
    for (int64_t i; !failed && (i = next++) < plan.Count;) {
      bool segmentClips = false;
      if (!ConvertSegment(source, info, rate, plan, i, pieces[size_t(i)], converted,
                          mixed ? &mix : nullptr, segmentClips))
        failed = true;
      if (segmentClips) clips = true;
    }
  });
  if (failed) return false;
  JoinReleasing(pieces, samples);
  if (mixed) mixed->clear();
  // The mix at the recording's rate (several times the stream's size) is
  // looked at a segment at a time, and read whole only where one clips.
  if (mixed && clips) {
    ReadMix(source, info, *mixed);
    if (int64_t(mixed->size()) != int64_t(info.frames)) return false;
  }
  return true;
}

// Clipping of the mix at the recording's rate, and where found the stream
// converted again from the rebuilt mix (in one pass: the rebuilt peaks are
// scaled by one gain over the whole recording).
TSourceDeclipping DeclipAtSource(std::span<const int16_t> mixed, int32_t inRate, int32_t rate,
                                 std::vector<int16_t>& samples) {
  const int64_t started = PerformanceCounter();
  TSourceDeclipping result;
  result.Samples = int64_t(mixed.size());
  const double carrier = double(CarrierHz) / inRate;
  result.Clipping = FindClipping(mixed, carrier);
  if (result.Clipping.Found()) {
    const std::vector<float> rebuilt = ReconstructClipped(mixed, result.Clipping, carrier);
    result.Gain = GainWithinFullScale(rebuilt);
    samples = ResampleAll(std::span<const float>(rebuilt), inRate, rate, result.Gain);
    if (samples.size() > MaxStreamFrames) samples.resize(MaxStreamFrames);
  }
  result.Seconds = double(PerformanceCounter() - started) / double(PerformanceFrequency);
  return result;
}

TConvertedRecording ConvertSound(const TSoundSource& source, const std::string& fileName,
                                 int32_t rate, const TConversionWork& work) {
  const int64_t started = PerformanceCounter();
  SF_INFO info;
  const TSoundHandle handle = source.Open(info);
  if (!handle.File) Refuse(fileName, SndfileReason(nullptr) + ".");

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

  const int32_t threads = work.Threads > 0 ? work.Threads : WorkerThreadCount();
  std::vector<int16_t> samples;
  std::vector<int16_t> mixed;
  std::vector<int16_t>* mix = work.Declip ? &mixed : nullptr;
  if (!work.Segmented || !ConvertInSegments(source, info, rate, threads, samples, mix)) {
    mixed.clear();
    samples = ConvertWhole(source, handle.File.get(), info, rate, fileName, mix, result.Damage);
  }
  if (work.Declip) result.Declipped = DeclipAtSource(mixed, info.samplerate, rate, samples);

  result.Stream = std::make_unique<TWaveStreamInput>(rate, std::move(samples));
  result.Seconds = double(PerformanceCounter() - started) / double(PerformanceFrequency);
  return result;
}

}  // namespace

TConvertedRecording ConvertRecording(const std::string& fileName, int32_t rate,
                                     const TConversionWork& work) {
  return ConvertSound(TSoundSource(fileName), fileName, rate, work);
}

TConvertedRecording ConvertRecording(std::span<const uint8_t> bytes, const std::string& name,
                                     int32_t rate, const TConversionWork& work) {
  return ConvertSound(TSoundSource(bytes), name, rate, work);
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
    const size_t count = size_t(validBytes / 4), at = FSamples.size();
    FSamples.resize(at + count);
    int16_t* left = FSamples.data() + at;
    for (size_t i = 0; i < count; ++i) left[i] = frames[2 * i];
  }

private:
  std::vector<int16_t>& FSamples;
};

}  // namespace

std::unique_ptr<TWaveStreamInput> LoadWaveStream(TWaveInput& input, const std::string& name,
                                                 int64_t* framesMissing) {
  std::vector<int16_t> samples;
  TLeftChannelCollector collector(samples);
  collector.PlayInput(input, name);
  if (framesMissing) *framesMissing = collector.FramesMissing();
  return std::make_unique<TWaveStreamInput>(collector.SampleRate(), std::move(samples));
}

namespace {

int16_t ScaledSample(float x, float gain) { return Rounded16(x * gain); }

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
