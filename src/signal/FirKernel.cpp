/*
 * Wraps the nsp FIR routines; a non-null taps pointer in FState marks ownership, so a move leaves
 * the source an empty state and its destructor frees nothing.
 */
#include "signal/FirKernel.h"

#include <stdexcept>
#include <utility>

TFirKernel::TFirKernel(std::span<const float> taps) { Load(taps); }

TFirKernel::~TFirKernel() { Release(); }

TFirKernel::TFirKernel(TFirKernel&& other) noexcept : FState(std::exchange(other.FState, {})) {}

TFirKernel& TFirKernel::operator=(TFirKernel&& other) noexcept {
  // Without this test a self-move would free the taps it keeps.
  if (this != &other) {
    Release();
    FState = std::exchange(other.FState, {});
  }
  return *this;
}

void TFirKernel::Release() {
  if (Loaded()) nspFirFree(&FState);
}

void TFirKernel::Load(std::span<const float> taps) {
  nspsFirInit(taps.data(), int(taps.size()), nullptr, &FState);
}

void TFirKernel::Filter(const float* src, float* dst, int32_t count) {
  if (!Loaded()) throw std::logic_error("FIR kernel: no taps loaded");
  nspsbFir(&FState, src, dst, count);
}
