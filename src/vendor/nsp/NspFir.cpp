#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "vendor/nsp/nsp.h"

// The state's work line holds the tapsLen - 1 most recent inputs followed by
// the current block, so every output is one contiguous dot product of the
// reversed taps with a window of the line; no wrap-around of a ring buffer
// breaks the inner loop.

namespace {

// Outputs computed together: kAccumulators vectors of partial sums stay in
// registers for the whole tap loop, so each tap is broadcast once per tile and
// the adds of different outputs overlap. (The plain auto-vectoriser instead
// vectorises across taps and needs shuffles per tap; the vector types pin the
// intended shape.) Each output still sums its products in tap order, exactly
// as firOne does, so tile and tail outputs agree bit for bit.
constexpr int kAccumulators = 8;

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));

template <typename Vec>
constexpr int kLanes = sizeof(Vec) / sizeof(float);

template <typename Vec>
constexpr int kTile = kAccumulators * kLanes<Vec>;

// Returns the number of outputs written: whole tiles only.
template <typename Vec>
[[gnu::always_inline]] inline int firTiles(const float* rev, int len, const float* line,
                                           float* dst, int n) {
  constexpr int lanes = kLanes<Vec>;
  const int tiles = n / kTile<Vec>;
  for (int tile = 0; tile < tiles; ++tile) {
    const float* x = line + tile * kTile<Vec>;
    Vec acc[kAccumulators] = {};
    for (int j = 0; j < len; ++j) {
      const float t = rev[j];
      for (int a = 0; a < kAccumulators; ++a) {
        Vec v;
        std::memcpy(&v, x + j + a * lanes, sizeof v);
        acc[a] += t * v;
      }
    }
    std::memcpy(dst + tile * kTile<Vec>, acc, sizeof acc);
  }
  return tiles * kTile<Vec>;
}

int firTilesBaseline(const float* rev, int len, const float* line, float* dst, int n) {
  return firTiles<Float4>(rev, len, line, dst, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define NSP_HAVE_AVX2_PATH 1
// The default build targets plain x86-64 (SSE2); where the processor has
// AVX2 the same loop runs twice as wide.
[[gnu::target("avx2")]] int firTilesAvx2(const float* rev, int len, const float* line, float* dst,
                                         int n) {
  return firTiles<Float8>(rev, len, line, dst, n);
}
#endif

int firTilesBest(const float* rev, int len, const float* line, float* dst, int n) {
#ifdef NSP_HAVE_AVX2_PATH
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return firTilesAvx2(rev, len, line, dst, n);
#endif
  return firTilesBaseline(rev, len, line, dst, n);
}

float firOne(const float* rev, int len, const float* x) {
  float sum = 0.0f;
  for (int j = 0; j < len; ++j) sum += rev[j] * x[j];
  return sum;
}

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
  for (int i = firTilesBest(rev, len, line, dst, n); i < n; ++i) dst[i] = firOne(rev, len, line + i);
  std::memmove(line, line + n, static_cast<size_t>(past) * sizeof(float));
}

void nspFirFree(NSPFirState* state) {
  if (state != nullptr) releaseBuffers(state);
}
