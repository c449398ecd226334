/*
 * Supplies the seeding of the random streams and the table behind the Gaussian draws. A stream's
 * four state words come from SplitMix, run from a mix of seed and stream number. The Gaussian
 * table is the same for every seed, since it samples InverseNormal at fixed points; randomness
 * enters only when Draw picks a place in it.
 */
#include "Random.h"

#include <cmath>

namespace synth {
namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Inverse of the standard normal distribution function, by rational
// approximations on three ranges (relative error below 1.2e-9).
double InverseNormal(double p) {
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                             1.383577518672690e+02, -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                             6.680131188771972e+01, -1.328068155288572e+01};
  static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                             -2.549732539343734e+00, 4.374664141464968e+00, 2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                             3.754408661907416e+00};
  constexpr double low = 0.02425;
  if (p < low) {
    const double q = std::sqrt(-2 * std::log(p));
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  }
  // Symmetry maps the upper tail to the lower one; 1 - p is then below low, so the recursion ends
  // after one step.
  if (p > 1 - low) return -InverseNormal(1 - p);
  const double q = p - 0.5, r = q * q;
  return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
         (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

}  // namespace

RandomStream::RandomStream(uint64_t seed, uint64_t stream) {
  uint64_t x = seed ^ (stream * 0xD1B54A32D192ED03ull);
  // SplitMix gives distinct outputs for distinct x, so at most one of the four words can be zero.
  // An all-zero state would make the generator return zeros forever.
  for (auto& s : FState) s = SplitMix(x);
}

GaussianTable::GaussianTable() {
  const size_t n = (size_t{1} << IndexBits) + 1;
  FTable.resize(n);
  double sumSquares = 0;
  for (size_t i = 0; i < n; ++i) {
    // The half step keeps p off 0 and 1, where the result is infinite; the middle entry, i =
    // 32768, gets p = 0.5.
    const double z = InverseNormal((i + 0.5) / n);
    FTable[i] = static_cast<float>(z);
    sumSquares += z * z;
  }
  // Cut tails lower the variance slightly; scale it back to one.
  const float scale = static_cast<float>(1.0 / std::sqrt(sumSquares / n));
  for (auto& v : FTable) v *= scale;
}

}  // namespace synth
