/*
 * Computes a satellite's TEME position and velocity at a given time from its mean elements, by the
 * SGP4 model. The constructor checks the elements and works out once, in TSgp4Terms, what depends
 * on the epoch alone; AtMinutes then reads those terms for each time asked. There the elements
 * pass through secular drift and drag, lunar-solar terms for deep-space orbits, long-period terms,
 * Kepler's equation and short-period terms, in that order, as each stage needs the one before.
 * Lengths are in Earth radii and times in minutes until the last lines turn them into km and km/s.
 * States the model cannot describe end in a TPropagationError.
 */
#include "orbit/Sgp4.h"

#include <cmath>
#include <optional>
#include <sstream>

#include "orbit/DeepSpace.h"
#include "orbit/EarthFrames.h"
#include "orbit/JulianDate.h"

// The terms fixed at the epoch: the mean elements with the Kozai mean motion
// taken back to Brouwer's, the drag and gravity secular coefficients, and for
// deep-space orbits the lunar-solar and resonance part.
struct TSgp4Terms {
  TMeanElements Epoch;  // Brouwer mean motion
  double BStar = 0;
  // A perigee under 220 km: the drag terms of higher order are left out.
  bool Simplified = false;
  // Semi-major axis times eccentricity over the axis less the density parameter s; it measures how
  // strongly drag varies round the orbit.
  double Eta = 0;
  // C1 shrinks the orbit in proportion to time, C4 lowers the eccentricity likewise, and C5 scales
  // the part of the eccentricity change that swings with the mean anomaly.
  double C1 = 0, C4 = 0, C5 = 0;
  // Factors of the second, third and fourth power of time in the orbit's shrinking; they stay 0
  // when Simplified is set.
  double D2 = 0, D3 = 0, D4 = 0;
  // Factors of the second to fifth power of time in the mean longitude's gain from drag. T2Cof is
  // used for every orbit, the others only when Simplified is false.
  double T2Cof = 0, T3Cof = 0, T4Cof = 0, T5Cof = 0;
  double MeanAnomalyRate = 0, PerigeeRate = 0, NodeRate = 0;  // rad/min
  double NodeDragCof = 0, PerigeeDragCof = 0, MeanAnomalyDragCof = 0;
  // Values at the epoch, subtracted in AtMinutes so that the periodic drag corrections are zero at
  // t = 0.
  double DelM0 = 0, SinM0 = 0;
  // Long- and short-period terms of the near-Earth orbit; the deep-space
  // path recomputes them from the perturbed inclination.
  double Xlcof = 0, Aycof = 0, Con41 = 0, X1mth2 = 0, X7thm1 = 0;
  // Filled only for periods of 225 minutes or more; its presence is what selects the deep-space
  // steps in AtMinutes.
  std::optional<TDeepSpace> DeepSpace;
};

namespace {

constexpr double DegreesToRadians = std::numbers::pi / 180.0;
// The drag model's atmosphere: density parameters at 78 km and 120 km above
// the Earth, in Earth radii.
constexpr double DensityHeightKm = 78.0;
constexpr double DensityReferenceKm = 120.0;
constexpr double OrbitPeriodDeepSpace = 225.0;  // minutes
// 1 + cos(i) is kept from reaching zero for retrograde equatorial orbits.
constexpr double RetrogradeGuard = 1.5e-12;

double LongPeriodCof(double sinI, double cosI) {
  const double j3oj2 = Wgs72::J3 / Wgs72::J2;
  // At an inclination of 180 degrees cos(i) is -1 and the divisor would be 0.
  const double denominator = std::fabs(cosI + 1.0) > RetrogradeGuard ? 1.0 + cosI : RetrogradeGuard;
  return -0.25 * j3oj2 * sinI * (3.0 + 5.0 * cosI) / denominator;
}

std::string Described(const TTwoLineElements& e) {
  std::ostringstream s;
  if (!e.Name.empty()) s << e.Name << " (catalog number " << e.CatalogNumber << ")";
  else s << "catalog number " << e.CatalogNumber;
  return s.str();
}

// Always throws, so the code after a call can count on the condition just tested, for example
// before a square root.
[[noreturn]] void Fault(TPropagationFault fault, const TTwoLineElements& e, double t, const std::string& what) {
  std::ostringstream s;
  s << "The orbit of " << Described(e) << " cannot be computed " << t << " minutes from its elements' epoch: " << what;
  throw TPropagationError(fault, s.str());
}

TMeanElements EpochElements(const TTwoLineElements& e) {
  TMeanElements m;
  m.Eccentricity = e.Eccentricity;
  m.Inclination = e.InclinationDeg * DegreesToRadians;
  m.Node = e.AscendingNodeDeg * DegreesToRadians;
  m.Perigee = e.PerigeeArgumentDeg * DegreesToRadians;
  m.MeanAnomaly = e.MeanAnomalyDeg * DegreesToRadians;
  // For 15 revolutions a day: 15 * 2 pi / 1440 = 0.0654 rad/min.
  m.MeanMotion = e.MeanMotionRevPerDay * TwoPi / MinutesPerDay;  // Kozai, rad/min
  return m;
}

// The element sets give Kozai's mean motion; the model works with Brouwer's.
double BrouwerMeanMotion(const TMeanElements& m) {
  const double cosI = std::cos(m.Inclination);
  const double beta2 = 1.0 - m.Eccentricity * m.Eccentricity;
  // Kepler's third law in Earth radii and minutes gives a first semi-major axis from Kozai's mean
  // motion. The J2 correction computed from it improves the axis, and the correction is then
  // computed once more from the better value.
  const double ak = std::pow(Wgs72::Xke / m.MeanMotion, 2.0 / 3.0);
  const double d1 = 0.75 * Wgs72::J2 * (3.0 * cosI * cosI - 1.0) / (std::sqrt(beta2) * beta2);
  double del = d1 / (ak * ak);
  const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
  del = d1 / (adel * adel);
  return m.MeanMotion / (1.0 + del);
}

void InitialiseTerms(TSgp4Terms& k, const TTwoLineElements& elements) {
  const TMeanElements kozai = EpochElements(elements);
  k.Epoch = kozai;
  k.Epoch.MeanMotion = BrouwerMeanMotion(kozai);
  k.BStar = elements.BStar;
  // m refers to the stored epoch elements, so the mean motion must already be Brouwer's here: all
  // that follows is derived from it.
  const TMeanElements& m = k.Epoch;
  const double re = Wgs72::RadiusKm, j2 = Wgs72::J2, j4 = Wgs72::J4, j3oj2 = Wgs72::J3 / Wgs72::J2;

  const double e = m.Eccentricity, e2 = e * e;
  const double beta2 = 1.0 - e2, beta = std::sqrt(beta2);
  const double cosI = std::cos(m.Inclination), sinI = std::sin(m.Inclination);
  const double cosI2 = cosI * cosI;
  const double n = m.MeanMotion;
  const double a = std::pow(Wgs72::Xke / n, 2.0 / 3.0);
  const double p = a * beta2;
  const double con42 = 1.0 - 5.0 * cosI2;
  // Equals 3 cos^2(i) - 1, the form AtMinutes uses when it recomputes it for deep-space orbits.
  k.Con41 = -con42 - cosI2 - cosI2;
  const double perigeeRadius = a * (1.0 - e);  // Earth radii
  k.Simplified = perigeeRadius < 220.0 / re + 1.0;

  // The atmosphere's density parameter s, lowered for perigees under 156 km.
  double s = DensityHeightKm / re + 1.0;
  double qoms24 = std::pow((DensityReferenceKm - DensityHeightKm) / re, 4.0);
  const double perigeeKm = (perigeeRadius - 1.0) * re;
  if (perigeeKm < 156.0) {
    // s follows the perigee 78 km below it, but not under 20 km. A perigee of 150 km gives 72 km
    // and one of 90 km gives 20 km; at 156 and 98 km the branches meet without a jump.
    double sKm = perigeeKm - DensityHeightKm;
    if (perigeeKm < 98.0) sKm = 20.0;
    qoms24 = std::pow((DensityReferenceKm - sKm) / re, 4.0);
    s = sKm / re + 1.0;
  }

  const double pinvsq = 1.0 / (p * p);
  const double tsi = 1.0 / (a - s);
  k.Eta = a * e * tsi;
  const double etasq = k.Eta * k.Eta;
  const double eeta = e * k.Eta;
  // Eta passes 1 when the perigee lies below the height of s. The absolute value keeps the power
  // of 3.5 below real.
  const double psisq = std::fabs(1.0 - etasq);
  const double coef = qoms24 * std::pow(tsi, 4.0);
  const double coef1 = coef / std::pow(psisq, 3.5);
  const double c2 = coef1 * n *
                    (a * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                     0.375 * j2 * tsi / psisq * k.Con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
  k.C1 = k.BStar * c2;
  // The eccentricity is a divisor here, so the term is dropped for nearly circular orbits;
  // MeanAnomalyDragCof has the same limit for the same reason.
  const double c3 = e > 1.0e-4 ? -2.0 * coef * tsi * j3oj2 * n * sinI / e : 0.0;
  k.X1mth2 = 1.0 - cosI2;
  k.C4 = 2.0 * n * coef1 * a * beta2 *
         (k.Eta * (2.0 + 0.5 * etasq) + e * (0.5 + 2.0 * etasq) -
          j2 * tsi / (a * psisq) *
              (-3.0 * k.Con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
               0.75 * k.X1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * m.Perigee)));
  k.C5 = 2.0 * coef1 * a * beta2 * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);

  // Secular rates from the zonal harmonics J2 and J4.
  const double cosI4 = cosI2 * cosI2;
  const double temp1 = 1.5 * j2 * pinvsq * n;
  const double temp2 = 0.5 * temp1 * j2 * pinvsq;
  const double temp3 = -0.46875 * j4 * pinvsq * pinvsq * n;
  k.MeanAnomalyRate = n + 0.5 * temp1 * beta * k.Con41 + 0.0625 * temp2 * beta * (13.0 - 78.0 * cosI2 + 137.0 * cosI4);
  k.PerigeeRate = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosI2 + 395.0 * cosI4) +
                  temp3 * (3.0 - 36.0 * cosI2 + 49.0 * cosI4);
  // The main J2 drift of the node: westward (negative) for inclinations under 90 degrees, eastward
  // above.
  const double xhdot1 = -temp1 * cosI;
  k.NodeRate = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosI2) + 2.0 * temp3 * (3.0 - 7.0 * cosI2)) * cosI;

  k.PerigeeDragCof = k.BStar * c3 * std::cos(m.Perigee);
  k.MeanAnomalyDragCof = e > 1.0e-4 ? -2.0 / 3.0 * coef * k.BStar / eeta : 0.0;
  k.NodeDragCof = 3.5 * beta2 * xhdot1 * k.C1;
  k.T2Cof = 1.5 * k.C1;
  k.Xlcof = LongPeriodCof(sinI, cosI);
  k.Aycof = -0.5 * j3oj2 * sinI;
  k.DelM0 = std::pow(1.0 + k.Eta * std::cos(m.MeanAnomaly), 3.0);
  k.SinM0 = std::sin(m.MeanAnomaly);
  k.X7thm1 = 7.0 * cosI2 - 1.0;

  // The period in minutes: a 100-minute orbit stays near-Earth, a 12-hour one (720) goes
  // deep-space. Simplified has to be set before the test below, so that the higher drag terms stay
  // 0 for deep-space orbits. The secular rates handed over must be complete by now.
  if (TwoPi / n >= OrbitPeriodDeepSpace) {
    k.Simplified = true;
    const double epochJulianDate = elements.EpochJulianDate;
    const double epochDays = epochJulianDate - 2433281.5;  // since 1949 December 31 00:00
    k.DeepSpace.emplace(m, epochDays, GreenwichMeanSiderealAngle(epochJulianDate), k.MeanAnomalyRate, k.PerigeeRate,
                        k.NodeRate);
  }

  if (!k.Simplified) {
    // Each higher coefficient builds on the lower ones, so the order matters: D2, D3, D4, then the
    // longitude factors made from them. All carry powers of C1 and vanish when there is no drag.
    const double c1sq = k.C1 * k.C1;
    k.D2 = 4.0 * a * tsi * c1sq;
    const double temp = k.D2 * tsi * k.C1 / 3.0;
    k.D3 = (17.0 * a + s) * temp;
    k.D4 = 0.5 * temp * a * tsi * (221.0 * a + 31.0 * s) * k.C1;
    k.T3Cof = k.D2 + 2.0 * c1sq;
    k.T4Cof = 0.25 * (3.0 * k.D3 + k.C1 * (12.0 * k.D2 + 10.0 * c1sq));
    k.T5Cof = 0.2 * (3.0 * k.D4 + 12.0 * k.C1 * k.D3 + 6.0 * k.D2 * k.D2 + 15.0 * c1sq * (2.0 * k.D2 + c1sq));
  }
}

}  // namespace

TSgp4Propagator::TSgp4Propagator(const TTwoLineElements& elements) : FElements(elements) {
  // Written as a negated range so that a NaN is refused too. The mean motion test below works the
  // same way and also rules out a division by zero in Kepler's third law.
  if (!(elements.Eccentricity >= 0.0 && elements.Eccentricity < 1.0))
    throw std::runtime_error("The elements of " + Described(elements) + " have an eccentricity outside 0 .. 1");
  if (!(elements.MeanMotionRevPerDay > 0.0))
    throw std::runtime_error("The elements of " + Described(elements) + " have a mean motion that is not positive");
  auto terms = std::make_shared<TSgp4Terms>();
  InitialiseTerms(*terms, elements);
  FTerms = std::move(terms);
}

bool TSgp4Propagator::IsDeepSpace() const { return FTerms->DeepSpace.has_value(); }

TOrbitState TSgp4Propagator::AtJulianDate(double julianDateUtc) const {
  // Negative for times before the epoch. A Julian date held in a double resolves about 40
  // microseconds, some 0.3 m along a low orbit.
  return AtMinutes((julianDateUtc - FElements.EpochJulianDate) * MinutesPerDay);
}

TOrbitState TSgp4Propagator::AtMinutes(double t) const {
  const TSgp4Terms& k = *FTerms;
  const TMeanElements& epoch = k.Epoch;
  const double j2 = Wgs72::J2, xke = Wgs72::Xke;

  // Secular gravity and drag.
  const double meanAnomalyDf = epoch.MeanAnomaly + k.MeanAnomalyRate * t;
  const double perigeeDf = epoch.Perigee + k.PerigeeRate * t;
  const double nodeDf = epoch.Node + k.NodeRate * t;
  // A working copy: the stages below change it, while the epoch's values are still needed for
  // later terms.
  TMeanElements mean = epoch;
  mean.Perigee = perigeeDf;
  mean.MeanAnomaly = meanAnomalyDf;
  const double t2 = t * t;
  mean.Node = nodeDf + k.NodeDragCof * t2;
  // tempa scales the square root of the semi-major axis, tempe is taken off the eccentricity, and
  // templ, times the mean motion, is added to the mean longitude. At t = 0 they are 1, 0 and 0.
  double tempa = 1.0 - k.C1 * t;
  double tempe = k.BStar * k.C4 * t;
  double templ = k.T2Cof * t2;
  if (!k.Simplified) {
    const double delomg = k.PerigeeDragCof * t;
    const double delmtemp = 1.0 + k.Eta * std::cos(meanAnomalyDf);
    const double delm = k.MeanAnomalyDragCof * (delmtemp * delmtemp * delmtemp - k.DelM0);
    const double temp = delomg + delm;
    // The same amount is added to the mean anomaly and taken off the perigee, so their sum does
    // not change. The sine for tempe below needs the corrected anomaly.
    mean.MeanAnomaly = meanAnomalyDf + temp;
    mean.Perigee = perigeeDf - temp;
    const double t3 = t2 * t, t4 = t3 * t;
    tempa = tempa - k.D2 * t2 - k.D3 * t3 - k.D4 * t4;
    tempe = tempe + k.BStar * k.C5 * (std::sin(mean.MeanAnomaly) - k.SinM0);
    templ = templ + k.T3Cof * t3 + t4 * (k.T4Cof + t * k.T5Cof);
  }
  if (k.DeepSpace) k.DeepSpace->ApplySecular(t, mean);

  // Checked before the division and the fractional power, which have no usable result for zero or
  // negative values.
  if (mean.MeanMotion <= 0.0) Fault(pfMeanMotion, FElements, t, "its mean motion fell to zero");
  const double am = std::pow(xke / mean.MeanMotion, 2.0 / 3.0) * tempa * tempa;
  // The mean motion is taken again from the axis after drag, so that the two agree in the velocity
  // terms.
  const double nm = xke / std::pow(am, 1.5);
  mean.Eccentricity -= tempe;
  if (mean.Eccentricity >= 1.0 || mean.Eccentricity < -0.001) {
    std::ostringstream what;
    what << "its mean eccentricity " << mean.Eccentricity << " left 0 .. 1";
    Fault(pfMeanEccentricity, FElements, t, what.str());
  }
  // Slight undershoot is tolerated: -0.0005 is raised to 0.000001, while -0.002 has already ended
  // in the fault above.
  if (mean.Eccentricity < 1.0e-6) mean.Eccentricity = 1.0e-6;
  mean.MeanAnomaly += epoch.MeanMotion * templ;
  // The mean longitude is summed before the angles are wrapped, and the anomaly is then recovered
  // from the wrapped values, which keeps the three consistent to whole turns.
  double xlm = mean.MeanAnomaly + mean.Perigee + mean.Node;
  mean.Node = std::fmod(mean.Node, TwoPi);
  mean.Perigee = std::fmod(mean.Perigee, TwoPi);
  xlm = std::fmod(xlm, TwoPi);
  mean.MeanAnomaly = std::fmod(xlm - mean.Perigee - mean.Node, TwoPi);

  // Lunar-solar long-period terms.
  double xlcof = k.Xlcof, aycof = k.Aycof, con41 = k.Con41, x1mth2 = k.X1mth2, x7thm1 = k.X7thm1;
  if (k.DeepSpace) {
    k.DeepSpace->ApplyPeriodics(t, mean);
    // A negative inclination is the same plane seen from its other node. So -0.01 becomes 0.01
    // with the node half a turn on and the perigee half a turn back, leaving their sum alone.
    if (mean.Inclination < 0.0) {
      mean.Inclination = -mean.Inclination;
      mean.Node += std::numbers::pi;
      mean.Perigee -= std::numbers::pi;
    }
    if (mean.Eccentricity < 0.0 || mean.Eccentricity > 1.0) {
      std::ostringstream what;
      what << "its eccentricity with the lunar-solar terms, " << mean.Eccentricity << ", left 0 .. 1";
      Fault(pfPerturbedEccentricity, FElements, t, what.str());
    }
    const double sinIp = std::sin(mean.Inclination), cosIp = std::cos(mean.Inclination);
    // The lunar-solar terms may have moved the inclination, so the factors that depend on it are
    // replaced for this time only; the stored ones stay as they are.
    aycof = -0.5 * (Wgs72::J3 / j2) * sinIp;
    xlcof = LongPeriodCof(sinIp, cosIp);
    const double cosI2 = cosIp * cosIp;
    con41 = 3.0 * cosI2 - 1.0;
    x1mth2 = 1.0 - cosI2;
    x7thm1 = 7.0 * cosI2 - 1.0;
  }

  // Long-period terms of J3, then Kepler's equation in the equinoctial form.
  const double ep = mean.Eccentricity;
  // Eccentricity times the cosine and sine of the perigee argument: these stay well defined for a
  // nearly circular orbit, where the perigee itself hardly is.
  const double axnl = ep * std::cos(mean.Perigee);
  double temp = 1.0 / (am * (1.0 - ep * ep));
  const double aynl = ep * std::sin(mean.Perigee) + temp * aycof;
  const double xl = mean.MeanAnomaly + mean.Perigee + mean.Node + temp * xlcof * axnl;

  const double u = std::fmod(xl - mean.Node, TwoPi);
  double eo1 = u, sineo1 = 0, coseo1 = 0;
  double step = 9999.9;
  // The large first step only lets the loop begin. It ends once a step is under 1e-12 radians, or
  // after ten rounds with the value reached. The sine and cosine kept are those from before the
  // last step.
  for (int iteration = 1; std::fabs(step) >= 1.0e-12 && iteration <= 10; ++iteration) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    step = (u - aynl * coseo1 + axnl * sineo1 - eo1) / (1.0 - coseo1 * axnl - sineo1 * aynl);
    if (std::fabs(step) >= 0.95) step = step > 0.0 ? 0.95 : -0.95;  // keeps Newton's steps from overshooting
    eo1 += step;
  }

  // Short-period terms and the position and velocity.
  const double ecose = axnl * coseo1 + aynl * sineo1;
  const double esine = axnl * sineo1 - aynl * coseo1;
  const double el2 = axnl * axnl + aynl * aynl;
  const double pl = am * (1.0 - el2);
  // Negative when the long-period terms bring el2 above 1; this must be caught before the square
  // roots of pl and 1 - el2.
  if (pl < 0.0) {
    std::ostringstream what;
    what << "its semi-latus rectum " << pl << " went below zero";
    Fault(pfSemiLatusRectum, FElements, t, what.str());
  }
  const double rl = am * (1.0 - ecose);
  const double rdotl = std::sqrt(am) * esine / rl;
  const double rvdotl = std::sqrt(pl) / rl;
  const double betal = std::sqrt(1.0 - el2);
  temp = esine / (1.0 + betal);
  const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  // The argument of latitude, in the right quadrant because both sine and cosine are given.
  double su = std::atan2(sinu, cosu);
  const double sin2u = (cosu + cosu) * sinu;
  const double cos2u = 1.0 - 2.0 * sinu * sinu;
  temp = 1.0 / pl;
  const double temp1 = 0.5 * j2 * temp;
  const double temp2 = temp1 * temp;

  const double sinIp = std::sin(mean.Inclination), cosIp = std::cos(mean.Inclination);
  const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
  // The double-angle values were formed from the uncorrected angle, and the node, inclination and
  // velocity corrections below go on using those, not the new su.
  su -= 0.25 * temp2 * x7thm1 * sin2u;
  const double xnode = mean.Node + 1.5 * temp2 * cosIp * sin2u;
  const double xinc = mean.Inclination + 1.5 * temp2 * cosIp * sinIp * cos2u;
  // Dividing by xke brings the mean motion into the unit of the other speeds: that of a circular
  // orbit at one Earth radius.
  const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / xke;
  const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / xke;

  const double sinsu = std::sin(su), cossu = std::cos(su);
  const double snod = std::sin(xnode), cnod = std::cos(xnode);
  const double sini = std::sin(xinc), cosi = std::cos(xinc);
  const double xmx = -snod * cosi, xmy = cnod * cosi;
  // uv points from the Earth's centre to the satellite; vv is square to it in the orbit plane, in
  // the direction of motion.
  const TVector3 uv{xmx * sinsu + cnod * cossu, xmy * sinsu + snod * cossu, sini * sinsu};
  const TVector3 vv{xmx * cossu - cnod * sinsu, xmy * cossu - snod * sinsu, sini * cossu};

  // mrt is the distance from the centre in Earth radii, so 0.99 is reported as about -64 km.
  if (mrt < 1.0) {
    std::ostringstream what;
    what << "it is below the Earth's surface (" << (mrt - 1.0) * Wgs72::RadiusKm << " km): the satellite has decayed";
    Fault(pfDecayed, FElements, t, what.str());
  }
  const double re = Wgs72::RadiusKm;
  // Earth radii per minute to km/s, about 7.9: the speed of a circular orbit at the surface.
  const double kmPerS = re * xke / 60.0;
  TOrbitState state;
  state.PositionKm = {mrt * uv.X * re, mrt * uv.Y * re, mrt * uv.Z * re};
  state.VelocityKmPerS = {(mvt * uv.X + rvdot * vv.X) * kmPerS, (mvt * uv.Y + rvdot * vv.Y) * kmPerS,
                          (mvt * uv.Z + rvdot * vv.Z) * kmPerS};
  return state;
}
