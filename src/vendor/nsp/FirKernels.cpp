#include "vendor/nsp/FirKernels.h"

#include <cstring>

namespace nsp_internal {

namespace {

// Outputs computed together: kAccumulators vectors of partial sums stay in
// registers for the whole tap loop, so each tap is broadcast once per tile and
// the adds of different outputs overlap. (The plain auto-vectoriser instead
// vectorises across taps and needs shuffles per tap; the vector types pin the
// intended shape.) Each output still sums its products in tap order, exactly
// as FirOne does, so tile and tail outputs agree bit for bit.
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

}  // namespace

int FirTilesPortable(const float* rev, int len, const float* line, float* dst, int n) {
  return firTiles<Float4>(rev, len, line, dst, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define NSP_HAVE_AVX2_PATH 1
// The default build targets plain x86-64 (SSE2); where the processor has
// AVX2 the same loop runs twice as wide.
[[gnu::target("avx2")]] int FirTilesAvx2(const float* rev, int len, const float* line, float* dst,
                                         int n) {
  return firTiles<Float8>(rev, len, line, dst, n);
}
#else
int FirTilesAvx2(const float* rev, int len, const float* line, float* dst, int n) {
  return FirTilesPortable(rev, len, line, dst, n);
}
#endif

bool HaveAvx2() {
#ifdef NSP_HAVE_AVX2_PATH
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

int FirTiles(const float* rev, int len, const float* line, float* dst, int n) {
  return HaveAvx2() ? FirTilesAvx2(rev, len, line, dst, n) : FirTilesPortable(rev, len, line, dst, n);
}

float FirOne(const float* rev, int len, const float* x) {
  float sum = 0.0f;
  for (int j = 0; j < len; ++j) sum += rev[j] * x[j];
  return sum;
}

}  // namespace nsp_internal
