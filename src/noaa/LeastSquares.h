#pragma once

// Least-squares polynomial fits in double precision, for the zero level and
// gain of a pass (against the row number) and for the wedge counts.

#include <span>

namespace noaa {

// c0 + c1 x + c2 x^2.
struct TPolynomial {
  double C0 = 0.0;
  double C1 = 0.0;
  double C2 = 0.0;
  double operator()(double x) const { return (C2 * x + C1) * x + C0; }
};

// Straight line through the points (C2 = 0). Points on a single x give the
// horizontal line through their mean; no points give 0.
TPolynomial FitLine(std::span<const double> x, std::span<const double> y);

// Quadratic from the normal equations solved by Cramer's rule. Fewer than
// three distinct x, or a determinant of 0, cannot fix a parabola: the
// straight-line fit is returned instead.
TPolynomial FitQuadratic(std::span<const double> x, std::span<const double> y);

}  // namespace noaa
