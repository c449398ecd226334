/*
 * Fits polynomials by collecting sums of powers and products in one pass and solving the normal
 * equations directly. FitQuadratic falls back to FitLine when the points cannot fix a parabola,
 * and FitLine to the mean when they cannot fix a slope. If the spans differ in length, the surplus
 * of the longer one is ignored.
 */
#include "noaa/LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace noaa {
namespace {

// Expanded along the first row; the arguments are given row by row.
double Det3(double a, double b, double c, double d, double e, double f, double g, double h,
            double i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// How many distinct values x holds, counting no further than three.
int DistinctUpToThree(std::span<const double> x) {
  if (x.empty()) return 0;
  const double first = x[0];
  double second = first;
  int found = 1;
  for (double v : x) {
    if (v == first || (found == 2 && v == second)) continue;
    if (found == 2) return 3;
    second = v;
    found = 2;
  }
  return found;
}

}  // namespace

TPolynomial FitLine(std::span<const double> x, std::span<const double> y) {
  const size_t count = std::min(x.size(), y.size());
  TPolynomial p;
  if (count == 0) return p;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < count; ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  const double n = double(count);
  const double denominator = n * sxx - sx * sx;
  // The count of distinct x is tested as well, since rounding can leave a small non-zero
  // denominator when all x are equal.
  if (denominator != 0.0 && DistinctUpToThree(x.first(count)) >= 2) {
    p.C1 = (n * sxy - sx * sy) / denominator;
  }
  // Makes the line pass through the mean point. For (0, 1) and (2, 5) the slope is (2 * 10 - 2 *
  // 6) / 4 = 2 and C0 = (6 - 2 * 2) / 2 = 1.
  p.C0 = (sy - p.C1 * sx) / n;
  return p;
}

TPolynomial FitQuadratic(std::span<const double> x, std::span<const double> y) {
  const size_t count = std::min(x.size(), y.size());
  x = x.first(count);
  y = y.first(count);
  if (DistinctUpToThree(x) < 3) return FitLine(x, y);
  double sx = 0, sy = 0, sx2 = 0, sxy = 0, sx2y = 0, sx3 = 0, sx4 = 0;
  for (size_t i = 0; i < count; ++i) {
    const double xi = x[i], x2 = xi * xi;
    sx += xi;
    sy += y[i];
    sx2 += x2;
    sxy += xi * y[i];
    sx2y += x2 * y[i];
    sx3 += x2 * xi;
    sx4 += x2 * x2;
  }
  const double n = double(count);
  const double det = Det3(n, sx, sx2, sx, sx2, sx3, sx2, sx3, sx4);
  if (det == 0.0 || !std::isfinite(det)) return FitLine(x, y);
  TPolynomial p;
  // Cramer's rule: the column of sums with y replaces the first, second and third matrix column in
  // turn.
  p.C0 = Det3(sy, sx, sx2, sxy, sx2, sx3, sx2y, sx3, sx4) / det;
  p.C1 = Det3(n, sy, sx2, sx, sxy, sx3, sx2, sx2y, sx4) / det;
  p.C2 = Det3(n, sx, sy, sx, sx2, sxy, sx2, sx3, sx2y) / det;
  return p;
}

}  // namespace noaa
