#pragma once

// A streaming FIR filter: an owning, move-only holder of the library's
// filter state (a copy of the taps and the delay line). Consecutive Filter
// calls filter one continuous signal; blocks may be filtered in place. The
// work line grows only when a longer block than any before arrives, so a
// steady block length filters without allocating.

#include <cstdint>
#include <span>

#include "vendor/nsp/nsp.h"

class TFirKernel {
public:
  TFirKernel() = default;
  // Loaded with the taps and an empty delay line.
  explicit TFirKernel(std::span<const float> taps);
  ~TFirKernel();
  TFirKernel(TFirKernel&& other) noexcept;
  TFirKernel& operator=(TFirKernel&& other) noexcept;
  TFirKernel(const TFirKernel&) = delete;
  TFirKernel& operator=(const TFirKernel&) = delete;

  // Replaces the taps (at least one) and empties the delay line.
  void Load(std::span<const float> taps);
  bool Loaded() const { return FState.taps != nullptr; }
  int32_t Length() const { return FState.tapsLen; }

  // dst[i] = sum_j taps[j] * x[i - j] over the stream so far; dst may be src.
  // Throws std::logic_error when nothing is loaded.
  void Filter(const float* src, float* dst, int32_t count);

private:
  void Release();

  NSPFirState FState;
};
