#pragma once

// The tests' own demodulation of synthesized recordings (nothing shared with
// the generator or the decoder): mixing with the carrier, a windowed-sinc
// low-pass, the magnitude.

#include <cstdint>
#include <string>
#include <vector>

#include "Synth.h"

namespace synthtest {

// Envelope of a carrier at carrierHz: 2 |lowpass(x e^-jwt)|, the low-pass
// symmetric (no delay), cut-off 1800 Hz, 61 taps; edges keep their midpoints.
std::vector<double> Envelope(const std::vector<int16_t>& samples, double rate, double carrierHz);

// Envelope value at a fractional sample position (linear interpolation).
double At(const std::vector<double>& envelope, double position);

// Mean envelope over [from, to) sample positions.
double Mean(const std::vector<double>& envelope, double from, double to);

// The video level (0 .. 255) an envelope value stands for, given the white
// carrier amplitude and the modulation depth.
double Level(double envelope, double white, double depth);

// White carrier amplitude for a level in dBFS.
double WhiteAmplitude(double levelDb);

// The first position after `from` (and before `to`) where the envelope rises
// through `threshold`, to a fraction of a sample; -1 when none.
double RisingCrossing(const std::vector<double>& envelope, double from, double to, double threshold);

// Runs the synthesizer program with the arguments; returns its exit status
// and fills `errors` with what it wrote to standard error.
int RunSynth(const std::vector<std::string>& args, std::string* errors = nullptr,
             std::string* output = nullptr);

std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace synthtest
