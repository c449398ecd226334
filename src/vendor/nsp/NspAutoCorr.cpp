#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vendor/nsp/RadixTwoFft.h"
#include "vendor/nsp/nsp.h"

// Autocorrelation r[k] = sum_i x[i] x[i + k], computed in double precision
// either directly or through the spectrum (Wiener-Khinchin): with x padded by
// zeros to N >= len + lags - 1 points, the inverse transform of |X|^2 is the
// circular autocorrelation, whose first `lags` values equal the linear sums
// because the padding keeps wrapped products zero.
//
// Accuracy of the spectral path: a radix-2 FFT in double has a relative
// error of order 1e-16 * log2(N) of the signal energy r[0]; the unbiased
// division by len - k magnifies that by at most len at the last lag, which
// for the largest use (16536 samples) still leaves the error near 1e-11 of
// r[0] / len, far below the float rounding of the result.

namespace {

// Work buffers kept between calls so that repeated correlations of one size
// allocate nothing; one set per thread keeps calls from several threads apart.
struct SpectralWork {
  std::unique_ptr<nsp_internal::RadixTwoFft> fft;
  std::vector<double> re;
  std::vector<double> im;
};

SpectralWork& workFor(int size) {
  thread_local SpectralWork work;
  if (!work.fft || work.fft->Size() != size) {
    work.fft = std::make_unique<nsp_internal::RadixTwoFft>(size);
    work.re.resize(static_cast<size_t>(size));
    work.im.resize(static_cast<size_t>(size));
  }
  return work;
}

int powerOfTwoAtLeast(long long count) {
  int size = 1;
  while (size < count) size *= 2;
  return size;
}

// Sums for lags 0 .. lags - 1 into sums (zeroed here). The loop over lags is
// innermost so that it vectorises (an axpy per sample, not a reduction).
void directSums(const float* src, int len, int lags, double* sums) {
  std::fill(sums, sums + lags, 0.0);
  for (int i = 0; i < len; ++i) {
    const double xi = src[i];
    const float* xk = src + i;
    const int count = std::min(lags, len - i);
    for (int k = 0; k < count; ++k) sums[k] += xi * static_cast<double>(xk[k]);
  }
}

// Sums for lags 0 .. lags - 1, left in work.re[0 .. lags - 1].
void spectralSums(const float* src, int len, int lags, SpectralWork& work) {
  const int size = work.fft->Size();
  double* re = work.re.data();
  double* im = work.im.data();
  for (int i = 0; i < len; ++i) re[i] = src[i];
  std::fill(re + len, re + size, 0.0);
  std::fill(im, im + size, 0.0);
  work.fft->ForwardToBitReversed(re, im);
  for (int k = 0; k < size; ++k) {
    re[k] = re[k] * re[k] + im[k] * im[k];
    im[k] = 0.0;
  }
  work.fft->InverseFromBitReversed(re, im);
  const double scale = 1.0 / size;
  for (int k = 0; k < lags; ++k) re[k] *= scale;
}

// Transforms beyond 2^26 points (1 GiB of work buffers) are not attempted.
constexpr long long kLargestTransform = 1LL << 26;

// Crossover measured on x86-64 for 200 .. 16536 samples: lags * len direct
// multiply-adds take about as long as 5 .. 9 N log2 N for the two transforms.

bool spectralIsCheaper(int len, int lags) {
  const long long points = static_cast<long long>(len) + lags - 1;
  if (points > kLargestTransform) return false;
  const double direct = static_cast<double>(lags) * len - 0.5 * static_cast<double>(lags) * lags;
  const int size = powerOfTwoAtLeast(points);
  return direct > 6.0 * size * std::log2(static_cast<double>(size));
}

double normaliser(int type, int len, int k) {
  switch (type) {
    case NSP_Biased:
      return 1.0 / len;
    case NSP_UnBiased:
      return 1.0 / (len - k);
    default:
      return 1.0;
  }
}

}  // namespace

void nspsAutoCorr(const float* src, int len, float* dst, int nLags, int type) {
  if (type != NSP_Normal && type != NSP_Biased && type != NSP_UnBiased)
    throw std::invalid_argument("nspsAutoCorr: normalisation " + std::to_string(type) +
                                " is not NSP_Normal (0), NSP_Biased (1) or NSP_UnBiased (2)");
  if (nLags <= 0) return;
  // Lags at or beyond the length have no products.
  const int lags = std::max(0, std::min(nLags, len));
  std::fill(dst + lags, dst + nLags, 0.0f);
  if (lags == 0) return;

  // Both paths finish reading src before dst is written, so dst may be src.
  const double* sums;
  if (spectralIsCheaper(len, lags)) {
    SpectralWork& work = workFor(powerOfTwoAtLeast(static_cast<long long>(len) + lags - 1));
    spectralSums(src, len, lags, work);
    sums = work.re.data();
  } else {
    thread_local std::vector<double> directWork;
    if (directWork.size() < static_cast<size_t>(lags)) directWork.resize(static_cast<size_t>(lags));
    directSums(src, len, lags, directWork.data());
    sums = directWork.data();
  }
  for (int k = 0; k < lags; ++k) dst[k] = static_cast<float>(sums[k] * normaliser(type, len, k));
}
