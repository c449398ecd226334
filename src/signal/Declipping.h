#pragma once

// Clipping of a recording's carrier, found and undone. A recorder driven
// beyond its range flattens the carrier's peaks on both signs at one level
// (full scale, or a little under it); the flattened samples are rebuilt from
// the carrier's amplitude and phase fitted on their unclipped neighbours.
// The rebuilt peaks lie beyond the clip level, so they come back as floats
// for a gain to bring them into the 16-bit range.

#include <cstdint>
#include <span>
#include <vector>

struct TClipping {
  // Samples at or above High, or at or below Low, are clipped; both are 0
  // when the recording does not clip.
  int32_t High = 0;
  int32_t Low = 0;
  int64_t Samples = 0;  // clipped samples
  int64_t Runs = 0;     // unbroken stretches of them
  bool Found() const { return Samples > 0; }
};

// Where samples clip: on each sign, a band of values near the extreme that
// holds far more samples than the band just inside it (a clipped carrier
// piles its peaks up there; an unclipped one thins out towards its peak),
// and runs of such samples on both signs within a carrier period of each
// other. A few clicks at full scale, or a single clipped sign, are not
// clipping. carrierCyclesPerSample: the carrier frequency over the rate.
TClipping FindClipping(std::span<const int16_t> samples, double carrierCyclesPerSample);

// The samples as floats, each clipped run replaced by the carrier fitted
// (a cos + b sin at the carrier frequency, least squares) on the unclipped
// samples around it, and no nearer zero than the clip level it reached.
// Other samples are copied unchanged.
std::vector<float> ReconstructClipped(std::span<const int16_t> samples, const TClipping& clipping,
                                      double carrierCyclesPerSample);

// The one gain that brings rebuilt samples back within 16 bits: 1 when
// they already fit.
double GainWithinFullScale(std::span<const float> rebuilt);
