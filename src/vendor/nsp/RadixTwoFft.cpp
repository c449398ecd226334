#include "vendor/nsp/RadixTwoFft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace nsp_internal {

RadixTwoFft::RadixTwoFft(int size) : size_(size) {
  if (size < 1 || size > (1 << 30) || (size & (size - 1)) != 0)
    throw std::invalid_argument("RadixTwoFft: size " + std::to_string(size) +
                                " is not a power of two");
  cos_.resize(static_cast<size_t>(size));
  sin_.resize(static_cast<size_t>(size));
  // Each twiddle from its own cos / sin call rather than a recurrence, so its
  // error stays at one rounding whatever the size.
  for (int h = 1; h < size; h *= 2) {
    for (int j = 0; j < h; ++j) {
      const double angle = std::numbers::pi * j / h;
      cos_[h - 1 + j] = std::cos(angle);
      sin_[h - 1 + j] = std::sin(angle);
    }
  }
}

namespace {

// One run of h butterflies between a = x[0 .. h) and b = x[h .. 2h), with the
// stage's twiddles c - i s. The halves never overlap; saying so through
// restrict parameters is what lets g++ vectorise the loop.
void differenceButterflies(double* __restrict ar, double* __restrict ai, double* __restrict br,
                           double* __restrict bi, const double* __restrict c,
                           const double* __restrict s, int h) {
  for (int j = 0; j < h; ++j) {
    const double dr = ar[j] - br[j];
    const double di = ai[j] - bi[j];
    ar[j] += br[j];
    ai[j] += bi[j];
    // (dr + i di) * (c - i s)
    br[j] = dr * c[j] + di * s[j];
    bi[j] = di * c[j] - dr * s[j];
  }
}

// The inverse stage: b is turned by c + i s before the sum and difference.
void turnedButterflies(double* __restrict ar, double* __restrict ai, double* __restrict br,
                       double* __restrict bi, const double* __restrict c, const double* __restrict s,
                       int h) {
  for (int j = 0; j < h; ++j) {
    const double tr = br[j] * c[j] - bi[j] * s[j];
    const double ti = br[j] * s[j] + bi[j] * c[j];
    br[j] = ar[j] - tr;
    bi[j] = ai[j] - ti;
    ar[j] += tr;
    ai[j] += ti;
  }
}

}  // namespace

void RadixTwoFft::ForwardToBitReversed(double* re, double* im) const {
  for (int h = size_ / 2; h >= 1; h /= 2) {
    const double* c = cos_.data() + (h - 1);
    const double* s = sin_.data() + (h - 1);
    for (int start = 0; start < size_; start += 2 * h)
      differenceButterflies(re + start, im + start, re + start + h, im + start + h, c, s, h);
  }
}

void RadixTwoFft::InverseFromBitReversed(double* re, double* im) const {
  for (int h = 1; h < size_; h *= 2) {
    const double* c = cos_.data() + (h - 1);
    const double* s = sin_.data() + (h - 1);
    for (int start = 0; start < size_; start += 2 * h)
      turnedButterflies(re + start, im + start, re + start + h, im + start + h, c, s, h);
  }
}

}  // namespace nsp_internal
