// Arbitrary bytes as a recording in any container libsndfile reads (WAV of
// any sample format, FLAC, Ogg Vorbis and Opus, ...), converted from memory
// to the 11025 Hz stream in segments and in one pass. Either it is refused
// with a recording error or the stream is whole: the decoding rate, within
// the reader's frame count, a wave file the reader replays, and the same
// from both ways of converting where both take it. Traps when that breaks; ASan/UBSan catch
// the rest.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "signal/SoundFiles.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::vector<int16_t> segmented;
  bool refused = false;
  try {
    const TConvertedRecording converted = ConvertRecording(bytes, "input", 11025, {1, true});
    Require(converted.Stream && converted.Stream->SampleRate() == 11025);
    Require(converted.From.SampleRate >= MinRecordingRate && converted.From.Channels >= 1);
    segmented = converted.Stream->Samples();
    Require(segmented.size() <= size_t(INT32_MAX));
    int32_t rate = 0, frames = 0;
    Require(GetWaveFileInfo(*converted.Stream, rate, frames));
    Require(rate == 11025 && size_t(frames) == segmented.size());
  } catch (const ERecordingError&) {
    refused = true;
  }
  // One pass reads the same frames: a stream within 1 LSB of the joined
  // one. Where the segments were refused, so is the one pass (it gives the
  // reason); the reverse may happen, as libFLAC's sequential decoding can
  // stop at a damaged block that a seek resumes after, and then the one
  // pass finds the file cut short. For the same reason a one pass that
  // stops short may hold less than the segments: what it holds is then
  // the start of theirs, but for its last converter response (at most 130
  // samples), which ends on the cut.
  try {
    const TConvertedRecording whole = ConvertRecording(bytes, "input", 11025, {1, false});
    Require(!refused);
    const std::vector<int16_t>& samples = whole.Stream->Samples();
    size_t compared = samples.size();
    if (whole.Damage.empty()) {
      Require(samples.size() == segmented.size());
    } else {
      Require(samples.size() <= segmented.size());
      if (samples.size() < segmented.size()) compared -= std::min<size_t>(compared, 256);
    }
    for (size_t i = 0; i < compared; ++i) Require(std::abs(samples[i] - segmented[i]) <= 1);
  } catch (const ERecordingError&) {
  }
  return 0;
}
