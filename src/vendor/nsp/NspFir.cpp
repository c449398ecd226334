#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "vendor/nsp/FirKernels.h"
#include "vendor/nsp/nsp.h"

// The state's work line holds the tapsLen - 1 most recent inputs followed by
// the current block, so every output is one contiguous dot product of the
// reversed taps with a window of the line; no wrap-around of a ring buffer
// breaks the inner loop.

namespace {

void releaseBuffers(NSPFirState* state) {
  delete[] state->taps;
  delete[] state->history;
  *state = NSPFirState{};
}

}  // namespace

int nspsFirInit(const float* taps, int tapsLen, const float* dlyVals, NSPFirState* state) {
  if (state == nullptr) throw std::invalid_argument("nspsFirInit: no filter state given");
  if (taps == nullptr || tapsLen <= 0)
    throw std::invalid_argument("nspsFirInit: the filter needs at least one tap, got " +
                                std::to_string(tapsLen));
  releaseBuffers(state);
  const int past = tapsLen - 1;
  state->taps = new float[tapsLen];
  state->history = new float[std::max(past, 1)];
  state->tapsLen = tapsLen;
  state->historyCapacity = past;
  std::reverse_copy(taps, taps + tapsLen, state->taps);
  if (dlyVals != nullptr)
    std::copy(dlyVals, dlyVals + past, state->history);
  else
    std::fill(state->history, state->history + past, 0.0f);
  return 0;
}

void nspsbFir(NSPFirState* state, const float* src, float* dst, int n) {
  if (state == nullptr || state->taps == nullptr)
    throw std::invalid_argument("nspsbFir: the filter state is not initialised");
  if (n <= 0) return;
  const int len = state->tapsLen;
  const int past = len - 1;
  if (n > std::numeric_limits<int>::max() - past)
    throw std::invalid_argument("nspsbFir: block of " + std::to_string(n) +
                                " samples is too long for the work line");
  const int needed = past + n;
  if (needed > state->historyCapacity) {
    float* grown = new float[needed];
    std::copy(state->history, state->history + past, grown);
    delete[] state->history;
    state->history = grown;
    state->historyCapacity = needed;
  }
  float* line = state->history;
  // Copy the block in before writing any output: dst may be src.
  std::memcpy(line + past, src, static_cast<size_t>(n) * sizeof(float));
  const float* rev = state->taps;
  for (int i = nsp_internal::FirTiles(rev, len, line, dst, n); i < n; ++i)
    dst[i] = nsp_internal::FirOne(rev, len, line + i);
  std::memmove(line, line + n, static_cast<size_t>(past) * sizeof(float));
}

void nspFirFree(NSPFirState* state) {
  if (state != nullptr) releaseBuffers(state);
}
