#pragma once

// A complex FFT of power-of-two size on split real / imaginary arrays of
// doubles, for the fast autocorrelation. Internal to the signal primitives.
//
// The forward transform (decimation in frequency) takes its input in natural
// order and leaves the spectrum in bit-reversed order; the inverse
// (decimation in time) takes a bit-reversed spectrum and leaves natural order.
// A product or filter applied to every bin between the two therefore needs no
// reordering pass.

#include <vector>

namespace nsp_internal {

class RadixTwoFft {
 public:
  // size: a power of two, 1 .. 2^30.
  explicit RadixTwoFft(int size);

  int Size() const { return size_; }

  // X[k] = sum_m x[m] e^(-2 pi i m k / N), stored at index bitreverse(k).
  void ForwardToBitReversed(double* re, double* im) const;
  // x[m] = sum_k X[k] e^(+2 pi i m k / N), reading X[k] at bitreverse(k).
  // Unscaled: forward then inverse multiplies by N.
  void InverseFromBitReversed(double* re, double* im) const;

 private:
  int size_;
  // Twiddles e^(-i pi j / h) of the stage with butterfly span h at
  // [h - 1, 2h - 1): one contiguous run per stage, so the butterfly loop reads
  // them with unit stride.
  std::vector<double> cos_;
  std::vector<double> sin_;
};

}  // namespace nsp_internal
