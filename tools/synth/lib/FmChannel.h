#pragma once

// What a satellite receiver does to the audio it hands over: the audio
// frequency-modulates the downlink carrier, receiver noise joins it in the
// IF, and a discriminator turns the IF back into audio. Above the FM
// threshold the audio noise rises with frequency squared; below it the
// noise phasor now and then wraps round the origin, and each wrap is a
// click in the audio.

#include <cstdint>
#include <functional>
#include <vector>

namespace synth {

struct FmChannelParameters {
  double AudioRate = 11025;     // Hz of the audio samples
  double WhiteAmplitude = 1;    // audio amplitude that swings the carrier by the peak deviation
  double PeakDeviationHz = 17000;
  double IfBandwidthHz = 40000; // the IF's width, across which the CNR's noise is taken
  double AudioCutoffHz = 4800;  // the receiver's audio low-pass
  double CnrDb = 20;            // carrier to noise power in the IF, at full carrier
  uint64_t Seed = 1;
};

// Audio samples of output lag those of input by this many (the filters'
// delay); give this many more input samples than output wanted.
int FmChannelDelay();

// Passes audio[0 .. n + FmChannelDelay()) through the channel into
// output[0 .. n), time-aligned with the input. rfAmplitude(t), t in
// seconds, scales the carrier (a pass or fading lowers the CNR, not the
// audio level).
void FmChannel(const std::vector<float>& audio, std::vector<float>& output, int64_t n,
               const FmChannelParameters& parameters, const std::function<double(double)>& rfAmplitude);

}  // namespace synth
