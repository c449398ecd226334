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

void RadixTwoFft::ForwardToBitReversed(double* re, double* im) const {
  for (int h = size_ / 2; h >= 1; h /= 2) {
    const double* __restrict c = cos_.data() + (h - 1);
    const double* __restrict s = sin_.data() + (h - 1);
    for (int start = 0; start < size_; start += 2 * h) {
      double* __restrict ar = re + start;
      double* __restrict ai = im + start;
      double* __restrict br = re + start + h;
      double* __restrict bi = im + start + h;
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
  }
}

void RadixTwoFft::InverseFromBitReversed(double* re, double* im) const {
  for (int h = 1; h < size_; h *= 2) {
    const double* __restrict c = cos_.data() + (h - 1);
    const double* __restrict s = sin_.data() + (h - 1);
    for (int start = 0; start < size_; start += 2 * h) {
      double* __restrict ar = re + start;
      double* __restrict ai = im + start;
      double* __restrict br = re + start + h;
      double* __restrict bi = im + start + h;
      for (int j = 0; j < h; ++j) {
        // (br + i bi) * (c + i s)
        const double tr = br[j] * c[j] - bi[j] * s[j];
        const double ti = br[j] * s[j] + bi[j] * c[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
      }
    }
  }
}

}  // namespace nsp_internal
