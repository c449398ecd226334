#include <cmath>

#include "vendor/nsp/nsp.h"

DCplx nspzAdd(DCplx a, DCplx b) { return DCplx{a.re + b.re, a.im + b.im}; }

DCplx nspzSub(DCplx a, DCplx b) { return DCplx{a.re - b.re, a.im - b.im}; }

DCplx nspzMpy(DCplx a, DCplx b) {
  return DCplx{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Smith's method: dividing through by the larger part of b keeps the
// intermediate products in range where |b|^2 of the textbook formula would
// overflow or underflow. b = 0 gives infinities or NaN, as real division does.
DCplx nspzDiv(DCplx a, DCplx b) {
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    if (b.re == 0.0) return DCplx{a.re / b.re, a.im / b.re};
    const double r = b.im / b.re;
    const double d = b.re + b.im * r;
    return DCplx{(a.re + a.im * r) / d, (a.im - a.re * r) / d};
  }
  const double r = b.re / b.im;
  const double d = b.re * r + b.im;
  return DCplx{(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}
