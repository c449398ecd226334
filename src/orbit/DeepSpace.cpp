/*
 * Computes what the Sun, the Moon and resonance with the Earth's rotation add to a satellite's
 * mean elements. The constructor does the work that depends on the epoch alone: it projects each
 * body's direction onto the orbit, turns the resulting sums into secular rates and periodic
 * amplitudes, and decides whether the orbit is resonant. ApplySecular and ApplyPeriodics then
 * change the elements they are given for a time t in minutes from the epoch, negative before it.
 * Both leave the object as it was, so times may be asked for in any order. For a resonant orbit
 * ApplySecular also integrates from the epoch, so its cost grows with the distance in time.
 */
#include "orbit/DeepSpace.h"

#include <array>
#include <cmath>

namespace {

// The Sun's and the Moon's apparent orbits as the model describes them.
constexpr double SunMeanMotion = 1.19459e-5;    // rad/min
constexpr double SunEccentricity = 0.01675;
constexpr double SunCoefficient = 2.9864797e-6;
constexpr double MoonMeanMotion = 1.5835218e-4;  // rad/min
constexpr double MoonEccentricity = 0.05490;
constexpr double MoonCoefficient = 4.7968065e-7;
// The ecliptic's tilt (sin, cos) and the Sun's perigee angle (cos, sin).
constexpr double EclipticSin = 0.39785416, EclipticCos = 0.91744867;
constexpr double SunPerigeeCos = 0.1945905, SunPerigeeSin = -0.98088458;
// Earth's rotation, rad/min.
constexpr double EarthRotationRate = 4.37526908801129966e-3;
// Inclinations within this of 0 or 180 degrees take no lunar-solar node rate.
constexpr double NearEquatorial = 5.2359877e-2;

// Resonance integration: half-day steps (minutes), and the step squared over 2.
constexpr double ResonanceStep = 720.0;
// Must follow ResonanceStep: 720 x 720 / 2 = 259200. Being a square it has no sign, so backward
// steps use it unchanged.
constexpr double ResonanceHalfStepSquared = 259200.0;

// Where a perturbing body stands against the satellite's orbit plane.
struct TBodyDirection {
  // The constructor fills this struct by position, so the order, cosine before sine in each pair,
  // must match its two initialisers; a swap would still compile.
  double CosG, SinG;  // argument of the body's perigee
  double CosI, SinI;  // inclination of its orbit to the equator
  double CosH, SinH;  // its node, counted from the satellite's
  // Held undivided here: BodyGeometry divides it by the mean motion when it forms S3.
  double Coefficient; // strength over the satellite's mean motion
};

// Sums shared by the secular rates and the periodic amplitudes. S1 to S4 carry the body's
// strength, the rest is pure geometry. In each Z triple the first and third members belong to the
// body's two axes and the middle one mixes them: BodyRates takes the sum of the outer two,
// BodyPeriodics their difference and the middle one.
struct TBodyGeometry {
  double S1, S2, S3, S4, S5, S6, S7;
  double Z1, Z2, Z3, Z11, Z12, Z13, Z21, Z22, Z23, Z31, Z32, Z33;
};

// The satellite's orbit at epoch, in the forms the lunar-solar terms use.
struct TOrbitShape {
  double CosI, SinI, CosW, SinW;  // inclination, argument of perigee
  // BetaSquared is 1 - e^2 and Beta its root. BodyGeometry divides by Beta, so the eccentricity
  // must stay below 1.
  double Eccentricity, EccentricitySquared, BetaSquared, Beta;
  double MeanMotion;
};

// Resolves two perpendicular axes of the body's orbit, one towards its perigee and one a quarter
// turn ahead, in the satellite's frame. First a1 and a3 are their parts along the satellite's
// node, a7 and a9 the parts across it in the equator, a8 and a10 the parts along the pole.
TBodyGeometry BodyGeometry(const TBodyDirection& body, const TOrbitShape& orbit) {
  const double a1 = body.CosG * body.CosH + body.SinG * body.CosI * body.SinH;
  const double a3 = -body.SinG * body.CosH + body.CosG * body.CosI * body.SinH;
  const double a7 = -body.CosG * body.SinH + body.SinG * body.CosI * body.CosH;
  const double a8 = body.SinG * body.SinI;
  const double a9 = body.SinG * body.SinH + body.CosG * body.CosI * body.CosH;
  const double a10 = body.CosG * body.SinI;
  // Turning about the node by the inclination gives the parts within the orbit plane (a2, a4) and
  // along its normal (a5, a6).
  const double a2 = orbit.CosI * a7 + orbit.SinI * a8;
  const double a4 = orbit.CosI * a9 + orbit.SinI * a10;
  const double a5 = -orbit.SinI * a7 + orbit.CosI * a8;
  const double a6 = -orbit.SinI * a9 + orbit.CosI * a10;

  // Turning within the plane by the argument of perigee gives the parts towards the satellite's
  // perigee (x1, x2) and a quarter turn ahead of it (x3, x4). The normal parts are split by the
  // same angle into x5 to x8.
  const double x1 = a1 * orbit.CosW + a2 * orbit.SinW;
  const double x2 = a3 * orbit.CosW + a4 * orbit.SinW;
  const double x3 = -a1 * orbit.SinW + a2 * orbit.CosW;
  const double x4 = -a3 * orbit.SinW + a4 * orbit.CosW;
  const double x5 = a5 * orbit.SinW;
  const double x6 = a6 * orbit.SinW;
  const double x7 = a5 * orbit.CosW;
  const double x8 = a6 * orbit.CosW;

  const double e2 = orbit.EccentricitySquared;
  TBodyGeometry g;
  // These three come first because Z1 to Z3 are built on them, twice.
  g.Z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
  g.Z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
  g.Z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
  g.Z1 = 3.0 * (a1 * a1 + a2 * a2) + g.Z31 * e2;
  g.Z2 = 6.0 * (a1 * a3 + a2 * a4) + g.Z32 * e2;
  g.Z3 = 3.0 * (a3 * a3 + a4 * a4) + g.Z33 * e2;
  g.Z11 = -6.0 * a1 * a5 + e2 * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
  g.Z12 = -6.0 * (a1 * a6 + a3 * a5) + e2 * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
  g.Z13 = -6.0 * a3 * a6 + e2 * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
  g.Z21 = 6.0 * a2 * a5 + e2 * (24.0 * x1 * x5 - 6.0 * x3 * x7);
  g.Z22 = 6.0 * (a4 * a5 + a2 * a6) + e2 * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
  g.Z23 = 6.0 * a4 * a6 + e2 * (24.0 * x2 * x6 - 6.0 * x4 * x8);
  // Second stage of Z1 to Z3, to be run once and after the first. With the e^2 Z31 already added,
  // doubling and adding (1 - e^2) Z31 leaves 6 (a1^2 + a2^2) + (1 + e^2) Z31.
  g.Z1 = g.Z1 + g.Z1 + orbit.BetaSquared * g.Z31;
  g.Z2 = g.Z2 + g.Z2 + orbit.BetaSquared * g.Z32;
  g.Z3 = g.Z3 + g.Z3 + orbit.BetaSquared * g.Z33;

  // S3 leads to S2 and S4, and S4 to S1, so the order matters. S1 has the eccentricity as a
  // factor: for a circular orbit it is zero, and with it the body's whole effect on the
  // eccentricity.
  g.S3 = body.Coefficient / orbit.MeanMotion;
  g.S2 = -0.5 * g.S3 / orbit.Beta;
  g.S4 = g.S3 * orbit.Beta;
  g.S1 = -15.0 * orbit.Eccentricity * g.S4;
  g.S5 = x1 * x3 + x2 * x4;
  g.S6 = x2 * x3 + x1 * x4;
  g.S7 = x2 * x4 - x1 * x3;
  return g;
}

// Amplitudes for BodyChange: the members ending in 2 and 3 multiply its two double-angle terms,
// those ending in 4 the plain sine. The body's anomaly at epoch and its mean motion are not set
// here; the constructor must add them before BodyChange can be used.
TBodyPeriodics BodyPeriodics(const TBodyGeometry& g, double eccentricitySquared, double bodyEccentricity) {
  TBodyPeriodics p;
  p.E2 = 2.0 * g.S1 * g.S6;
  p.E3 = 2.0 * g.S1 * g.S7;
  p.I2 = 2.0 * g.S2 * g.Z12;
  p.I3 = 2.0 * g.S2 * (g.Z13 - g.Z11);
  p.L2 = -2.0 * g.S3 * g.Z2;
  p.L3 = -2.0 * g.S3 * (g.Z3 - g.Z1);
  p.L4 = -2.0 * g.S3 * (-21.0 - 9.0 * eccentricitySquared) * bodyEccentricity;
  p.Gh2 = 2.0 * g.S4 * g.Z32;
  p.Gh3 = 2.0 * g.S4 * (g.Z33 - g.Z31);
  p.Gh4 = -18.0 * g.S4 * bodyEccentricity;
  // H2 and H3 still carry the factor sin(inclination), which ApplyPeriodics divides out or, at low
  // inclination, uses as it stands.
  p.H2 = -2.0 * g.S2 * g.Z22;
  p.H3 = -2.0 * g.S2 * (g.Z23 - g.Z21);
  p.Eccentricity = bodyEccentricity;
  return p;
}

// One body's secular rates (per minute); Node is still times sin(inclination).
struct TBodyRates {
  double Eccentricity, Inclination, MeanAnomaly, Perigee, Node;
};

TBodyRates BodyRates(const TBodyGeometry& g, double bodyMeanMotion, double eccentricitySquared, double inclination) {
  TBodyRates r;
  r.Eccentricity = g.S1 * bodyMeanMotion * g.S5;
  r.Inclination = g.S2 * bodyMeanMotion * (g.Z11 + g.Z13);
  r.MeanAnomaly = -bodyMeanMotion * g.S3 * (g.Z1 + g.Z3 - 14.0 - 6.0 * eccentricitySquared);
  r.Perigee = g.S4 * bodyMeanMotion * (g.Z31 + g.Z33 - 6.0);
  r.Node = -bodyMeanMotion * g.S2 * (g.Z21 + g.Z23);
  // The limit is about 3 degrees. The constructor divides Node by sin(inclination), which would
  // blow up near the equator; a zero here also removes the share of the perigee rate derived from
  // the node.
  if (inclination < NearEquatorial || inclination > std::numbers::pi - NearEquatorial) r.Node = 0.0;
  return r;
}

// The long-period change one body makes at minutes t.
struct TPeriodicChange {
  // BodyChange returns these by position, so the order of the fields must match its return
  // statement.
  double Eccentricity, Inclination, Longitude, Perigee, Node;
};

TPeriodicChange BodyChange(const TBodyPeriodics& p, double t) {
  const double zm = p.MeanAnomalyAtEpoch + p.MeanMotion * t;
  // First-order equation of the centre: turns the body's mean anomaly into nearly its true one,
  // which is enough for these small eccentricities.
  const double zf = zm + 2.0 * p.Eccentricity * std::sin(zm);
  const double sinzf = std::sin(zf);
  // f2 equals -cos(2 zf) / 4 and f3 equals -sin(2 zf) / 4, so these terms run through two cycles
  // per revolution of the body. At zf = 0 they are -0.25 and 0, so the change need not vanish at
  // the epoch.
  const double f2 = 0.5 * sinzf * sinzf - 0.25;
  const double f3 = -0.5 * sinzf * std::cos(zf);
  return {p.E2 * f2 + p.E3 * f3, p.I2 * f2 + p.I3 * f3, p.L2 * f2 + p.L3 * f3 + p.L4 * sinzf,
          p.Gh2 * f2 + p.Gh3 * f3 + p.Gh4 * sinzf, p.H2 * f2 + p.H3 * f3};
}

// The Earth-gravity coefficients of the half-day resonance, fitted in the
// eccentricity (the model's polynomials).
struct THalfDayFunctions {
  double G201, G211, G310, G322, G410, G422, G520, G521, G532, G533;
};

// c0 + c1 e + c2 e^2 + c3 e^3.
using TCubic = std::array<double, 4>;
double Cubic(const TCubic& c, double e) { return c[0] + c[1] * e + c[2] * (e * e) + c[3] * (e * (e * e)); }

// Evaluates each coefficient from the fit for its range of eccentricity. For e = 0.68 the first
// group takes its upper fits, G533, G521 and G532 their lower ones, and G520 its middle one. The
// constructor comes here just for eccentricities of 0.5 and more.
THalfDayFunctions HalfDayFunctions(double e) {
  // Fits for e <= 0.65 and above, and for e < 0.7 and above.
  constexpr TCubic g211[2] = {{3.616, -13.2470, 16.2900, 0}, {-72.099, 331.819, -508.738, 266.724}};
  constexpr TCubic g310[2] = {{-19.302, 117.3900, -228.4190, 156.5910}, {-346.844, 1582.851, -2415.925, 1246.113}};
  constexpr TCubic g322[2] = {{-18.9068, 109.7927, -214.6334, 146.5816}, {-342.585, 1554.908, -2366.899, 1215.972}};
  constexpr TCubic g410[2] = {{-41.122, 242.6940, -471.0940, 313.9530}, {-1052.797, 4758.686, -7193.992, 3651.957}};
  constexpr TCubic g422[2] = {{-146.407, 841.8800, -1629.014, 1083.4350},
                              {-3581.690, 16178.110, -24462.770, 12422.520}};
  constexpr TCubic g520Low = {-532.114, 3017.977, -5740.032, 3708.2760};
  // Serves from above 0.65 up to and including 0.715; the zero last coefficient makes it a
  // quadratic.
  constexpr TCubic g520Mid = {1464.74, -4664.75, 3763.64, 0};
  constexpr TCubic g520High = {-5149.66, 29936.92, -54087.36, 31324.56};
  constexpr TCubic g533[2] = {{-919.22770, 4988.6100, -9064.7700, 5542.21}, {-37995.780, 161616.52, -229838.20, 109377.94}};
  constexpr TCubic g521[2] = {{-822.71072, 4568.6173, -8491.4146, 5337.524}, {-51752.104, 218913.95, -309468.16, 146349.42}};
  constexpr TCubic g532[2] = {{-853.66600, 4690.2500, -8624.7700, 5341.4}, {-40023.880, 170470.89, -242699.48, 115605.82}};
  // The two limits close on different sides: e = 0.65 still takes the lower fit, e = 0.7 already
  // the upper one.
  const int above065 = e <= 0.65 ? 0 : 1;
  const int above07 = e < 0.7 ? 0 : 1;
  THalfDayFunctions g;
  g.G201 = -0.306 - (e - 0.64) * 0.440;
  g.G211 = Cubic(g211[above065], e);
  g.G310 = Cubic(g310[above065], e);
  g.G322 = Cubic(g322[above065], e);
  g.G410 = Cubic(g410[above065], e);
  g.G422 = Cubic(g422[above065], e);
  g.G520 = Cubic(above065 == 0 ? g520Low : e > 0.715 ? g520High : g520Mid, e);
  g.G533 = Cubic(g533[above07], e);
  g.G521 = Cubic(g521[above07], e);
  g.G532 = Cubic(g532[above07], e);
  return g;
}

// Each amplitude is a product of a strength, a function of the inclination (f) and one of the
// eccentricity (g). All the f terms except f220 contain sinI, so at zero inclination D2201 alone
// remains.
void SetHalfDayAmplitudes(TResonance& r, const TMeanElements& epoch, double sinI, double cosI, double aOverN) {
  const THalfDayFunctions g = HalfDayFunctions(epoch.Eccentricity);
  const double cosI2 = cosI * cosI;
  const double sinI2 = sinI * sinI;
  const double f220 = 0.75 * (1.0 + 2.0 * cosI + cosI2);
  const double f221 = 1.5 * sinI2;
  const double f321 = 1.875 * sinI * (1.0 - 2.0 * cosI - 3.0 * cosI2);
  const double f322 = -1.875 * sinI * (1.0 + 2.0 * cosI - 3.0 * cosI2);
  const double f441 = 35.0 * sinI2 * f220;
  const double f442 = 39.3750 * sinI2 * sinI2;
  const double f522 = 9.84375 * sinI * (sinI2 * (1.0 - 2.0 * cosI - 5.0 * cosI2) + 0.33333333 * (-2.0 + 4.0 * cosI + 6.0 * cosI2));
  const double f523 = sinI * (4.92187512 * sinI2 * (-2.0 - 4.0 * cosI + 10.0 * cosI2) + 6.56250012 * (1.0 + 2.0 * cosI - 3.0 * cosI2));
  const double f542 = 29.53125 * sinI * (2.0 - 8.0 * cosI + cosI2 * (-12.0 + 8.0 * cosI + 10.0 * cosI2));
  const double f543 = 29.53125 * sinI * (-2.0 - 8.0 * cosI + cosI2 * (12.0 + 8.0 * cosI - 10.0 * cosI2));
  // Normalised strengths of the tesseral harmonics (2,2), (3,2), (4,4), (5,2), (5,4).
  constexpr double root22 = 1.7891679e-6, root32 = 3.7393792e-7, root44 = 7.3636953e-9, root52 = 1.1428639e-7,
                   root54 = 2.1765803e-9;
  const double n2 = epoch.MeanMotion * epoch.MeanMotion;
  // aOverN is the inverse of the semi-major axis. The scale starts with its square for the (2,2)
  // harmonic and gains one power for each higher degree, so the blocks below cannot change places.
  double scale = 3.0 * n2 * aOverN * aOverN;
  r.D2201 = scale * root22 * f220 * g.G201;
  r.D2211 = scale * root22 * f221 * g.G211;
  scale *= aOverN;
  r.D3210 = scale * root32 * f321 * g.G310;
  r.D3222 = scale * root32 * f322 * g.G322;
  scale *= aOverN;
  // The doubled amplitudes, here and for (5,4), are those whose sine in IntegrateResonance runs
  // with twice the resonance angle.
  r.D4410 = 2.0 * scale * root44 * f441 * g.G410;
  r.D4422 = 2.0 * scale * root44 * f442 * g.G422;
  scale *= aOverN;
  r.D5220 = scale * root52 * f522 * g.G520;
  r.D5232 = scale * root52 * f523 * g.G532;
  r.D5421 = 2.0 * scale * root54 * f542 * g.G521;
  r.D5433 = 2.0 * scale * root54 * f543 * g.G533;
}

// Del1, Del2 and Del3 go with one, two and three times the resonance angle in IntegrateResonance.
// Del2 and Del3 take that multiple as a factor, and Del1 and Del3 one more power of the inverse
// axis than Del2.
void SetSynchronousAmplitudes(TResonance& r, const TMeanElements& epoch, double sinI, double cosI, double aOverN) {
  constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7;
  const double e2 = epoch.Eccentricity * epoch.Eccentricity;
  const double g200 = 1.0 + e2 * (-2.5 + 0.8125 * e2);
  const double g310 = 1.0 + 2.0 * e2;
  const double g300 = 1.0 + e2 * (-6.0 + 6.60937 * e2);
  const double f220 = 0.75 * (1.0 + cosI) * (1.0 + cosI);
  const double f311 = 0.9375 * sinI * sinI * (1.0 + 3.0 * cosI) - 0.75 * (1.0 + cosI);
  const double f330 = 1.875 * (1.0 + cosI) * (1.0 + cosI) * (1.0 + cosI);
  const double base = 3.0 * epoch.MeanMotion * epoch.MeanMotion * aOverN * aOverN;
  r.Del2 = 2.0 * base * f220 * g200 * q22;
  r.Del3 = 3.0 * base * f330 * g300 * q33 * aOverN;
  r.Del1 = base * f311 * g310 * q31 * aOverN;
}

}  // namespace

// The three rates passed in are those the orbit has without the Sun and the Moon. They serve the
// resonance alone: FPerigeeRate stays apart from the lunar-solar FPerigeeRateLs, and ApplySecular
// does not add the passed rates to the elements.
TDeepSpace::TDeepSpace(const TMeanElements& epoch, double epochDays, double siderealAtEpoch, double meanAnomalyRate,
                       double perigeeRate, double nodeRate)
    : FEpoch(epoch), FSiderealAtEpoch(siderealAtEpoch), FPerigeeRate(perigeeRate) {
  TOrbitShape orbit;
  orbit.CosI = std::cos(epoch.Inclination);
  orbit.SinI = std::sin(epoch.Inclination);
  orbit.CosW = std::cos(epoch.Perigee);
  orbit.SinW = std::sin(epoch.Perigee);
  orbit.Eccentricity = epoch.Eccentricity;
  orbit.EccentricitySquared = epoch.Eccentricity * epoch.Eccentricity;
  orbit.BetaSquared = 1.0 - orbit.EccentricitySquared;
  orbit.Beta = std::sqrt(orbit.BetaSquared);
  orbit.MeanMotion = epoch.MeanMotion;
  const double cosNode = std::cos(epoch.Node), sinNode = std::sin(epoch.Node);

  // The Moon's orbit at epoch: its node on the ecliptic regresses in 18.6 years.
  const double day = epochDays + 18261.5;  // days since 1900 January 0.5
  const double moonNode = std::fmod(4.5236020 - 9.2422029e-4 * day, TwoPi);
  const double stem = std::sin(moonNode), ctem = std::cos(moonNode);
  // Ranges from 0.878 to 0.949 as the node goes round, an inclination to the equator between about
  // 18.3 and 28.6 degrees. The sine is therefore positive and well away from zero for the
  // divisions below.
  const double moonCosI = 0.91375164 - 0.03568096 * ctem;
  const double moonSinI = std::sqrt(1.0 - moonCosI * moonCosI);
  const double moonSinH = 0.089683511 * stem / moonSinI;
  // The sine stays below 0.0897 / 0.314, about 0.29, in size, so the Moon's equatorial node keeps
  // near the equinox and the positive root is the right one.
  const double moonCosH = std::sqrt(1.0 - moonSinH * moonSinH);
  const double moonPerigeeLongitude = 5.8351514 + 0.0019443680 * day;
  // The arc along the Moon's orbit between its crossings of the equator and the ecliptic. It moves
  // the perigee's argument from the ecliptic node to the equatorial one, which BodyGeometry counts
  // from; atan2 keeps the quadrant.
  const double moonNodeShift = std::atan2(EclipticSin * stem / moonSinI, moonCosH * ctem + EclipticCos * moonSinH * stem);
  const double moonPerigee = moonPerigeeLongitude + moonNodeShift - moonNode;

  // The Sun's node on the equator is the origin of right ascension, so the angle between the two
  // nodes is simply the satellite's node.
  const TBodyDirection sun{SunPerigeeCos, SunPerigeeSin, EclipticCos, EclipticSin, cosNode, sinNode, SunCoefficient};
  // The two node terms are the cosine and sine of the satellite's node minus the Moon's, by the
  // angle-difference formulas.
  const TBodyDirection moon{std::cos(moonPerigee), std::sin(moonPerigee), moonCosI, moonSinI,
                            moonCosH * cosNode + moonSinH * sinNode, sinNode * moonCosH - cosNode * moonSinH,
                            MoonCoefficient};
  const TBodyGeometry sunGeometry = BodyGeometry(sun, orbit);
  const TBodyGeometry moonGeometry = BodyGeometry(moon, orbit);

  FSun = BodyPeriodics(sunGeometry, orbit.EccentricitySquared, SunEccentricity);
  FSun.MeanAnomalyAtEpoch = std::fmod(6.2565837 + 0.017201977 * day, TwoPi);
  FSun.MeanMotion = SunMeanMotion;
  FMoon = BodyPeriodics(moonGeometry, orbit.EccentricitySquared, MoonEccentricity);
  // Mean longitude less perigee longitude. The rates here are per day and must agree with the mean
  // motion per minute: (0.22997150 - 0.0019443680) / 1440 gives 1.58352e-4. For the Sun,
  // 0.017201977 / 1440 gives 1.19458e-5.
  FMoon.MeanAnomalyAtEpoch = std::fmod(4.7199672 + 0.22997150 * day - moonPerigeeLongitude, TwoPi);
  FMoon.MeanMotion = MoonMeanMotion;

  // Secular rates: the node's rate is divided by sin(inclination), and the
  // perigee's is taken relative to the moving node.
  const TBodyRates sunRates = BodyRates(sunGeometry, SunMeanMotion, orbit.EccentricitySquared, epoch.Inclination);
  const TBodyRates moonRates = BodyRates(moonGeometry, MoonMeanMotion, orbit.EccentricitySquared, epoch.Inclination);
  // BodyRates has already zeroed the node rate near the equator, so this test merely avoids 0 / 0
  // at exactly zero inclination.
  const double sunNode = orbit.SinI != 0.0 ? sunRates.Node / orbit.SinI : sunRates.Node;
  FEccentricityRate = sunRates.Eccentricity + moonRates.Eccentricity;
  FInclinationRate = sunRates.Inclination + moonRates.Inclination;
  FMeanAnomalyRate = sunRates.MeanAnomaly + moonRates.MeanAnomaly;
  // sunNode is already divided by sinI, while the Moon's node rate is still raw and enters below
  // with cosI / sinI. In the end the perigee loses cosI times the whole lunar-solar node rate.
  FPerigeeRateLs = sunRates.Perigee - orbit.CosI * sunNode + moonRates.Perigee;
  FNodeRate = sunNode;
  if (orbit.SinI != 0.0) {
    FPerigeeRateLs -= orbit.CosI / orbit.SinI * moonRates.Node;
    FNodeRate += moonRates.Node / orbit.SinI;
  }

  // Resonances: a period near one sidereal day, or near half a day with an
  // eccentric orbit.
  const double n = epoch.MeanMotion;
  // As periods, the first band lies between 1200 and 1800 minutes, at any eccentricity; the second
  // runs from about 680 to 761 minutes and needs an eccentricity of at least 0.5.
  if (n > 0.0034906585 && n < 0.0052359877) FResonance.Kind = TResonance::Synchronous;
  else if (n >= 8.26e-3 && n <= 9.24e-3 && epoch.Eccentricity >= 0.5) FResonance.Kind = TResonance::HalfDay;
  if (FResonance.Kind == TResonance::None) return;

  // By Kepler's third law this is the inverse of the semi-major axis, in the length unit that
  // belongs to Xke.
  const double aOverN = std::pow(n / Wgs72::Xke, 2.0 / 3.0);
  const double theta = std::fmod(siderealAtEpoch, TwoPi);
  if (FResonance.Kind == TResonance::HalfDay) {
    SetHalfDayAmplitudes(FResonance, epoch, orbit.SinI, orbit.CosI, aOverN);
    // The resonance angle, M + 2 node - 2 theta, changes slowly because two revolutions nearly
    // match one turn of the Earth. IntegrateResonance inverts this same combination, so the two
    // must change together.
    FResonance.XlamoAtEpoch = std::fmod(epoch.MeanAnomaly + epoch.Node + epoch.Node - theta - theta, TwoPi);
    // The rate of that angle without the mean motion n, which the integrator supplies as the
    // varying xni.
    FResonance.Xfact = meanAnomalyRate + FMeanAnomalyRate + 2.0 * (nodeRate + FNodeRate - EarthRotationRate) - n;
  } else {
    SetSynchronousAmplitudes(FResonance, epoch, orbit.SinI, orbit.CosI, aOverN);
    // With one revolution a day the slow angle is M + node + perigee - theta. It contains the
    // perigee, so the perigee rates enter Xfact here, unlike in the half-day case.
    FResonance.XlamoAtEpoch = std::fmod(epoch.MeanAnomaly + epoch.Node + epoch.Perigee - theta, TwoPi);
    FResonance.Xfact = meanAnomalyRate + (perigeeRate + nodeRate) - EarthRotationRate + FMeanAnomalyRate +
                       FPerigeeRateLs + FNodeRate - n;
  }
}

void TDeepSpace::ApplySecular(double t, TMeanElements& mean) const {
  mean.Eccentricity += FEccentricityRate * t;
  mean.Inclination += FInclinationRate * t;
  mean.Perigee += FPerigeeRateLs * t;
  mean.Node += FNodeRate * t;
  mean.MeanAnomaly += FMeanAnomalyRate * t;
  // Has to come last: the integration subtracts the node and perigee advanced above. It replaces
  // the mean anomaly rather than adding to it, since Xfact already contains the anomaly's rate.
  if (FResonance.Kind != TResonance::None) IntegrateResonance(t, mean);
}

void TDeepSpace::IntegrateResonance(double t, TMeanElements& mean) const {
  // Phase offsets of the resonance terms, radians.
  constexpr double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087;
  constexpr double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998, g52 = 1.0508330, g54 = 4.4108898;
  const TResonance& r = FResonance;
  const double theta = std::fmod(FSiderealAtEpoch + t * EarthRotationRate, TwoPi);

  // Always from the epoch: the steps are the same whatever was asked before,
  // so no state is kept between calls.
  double atime = 0.0;
  double xni = FEpoch.MeanMotion;
  double xli = r.XlamoAtEpoch;
  // At t = 0 the step is negative but unused, as the loop ends before taking it.
  const double delt = t > 0.0 ? ResonanceStep : -ResonanceStep;
  double xndt = 0, xldot = 0, xnddt = 0, ft = 0;
  // The derivatives are worked out before the test for the end, so that on leaving the loop they
  // belong to atime and can carry the remaining stretch ft.
  for (;;) {
    if (r.Kind == TResonance::Synchronous) {
      xndt = r.Del1 * std::sin(xli - fasx2) + r.Del2 * std::sin(2.0 * (xli - fasx4)) + r.Del3 * std::sin(3.0 * (xli - fasx6));
      xldot = xni + r.Xfact;
      xnddt = r.Del1 * std::cos(xli - fasx2) + 2.0 * r.Del2 * std::cos(2.0 * (xli - fasx4)) +
              3.0 * r.Del3 * std::cos(3.0 * (xli - fasx6));
      // Chain rule: the sum above is the derivative by the angle, and xldot is the angle's rate.
      xnddt *= xldot;
    } else {
      // The perigee at the step's own time, moved by the rate passed to the constructor without
      // the lunar-solar part.
      const double xomi = FEpoch.Perigee + FPerigeeRate * atime;
      const double x2omi = xomi + xomi;
      const double x2li = xli + xli;
      xndt = r.D2201 * std::sin(x2omi + xli - g22) + r.D2211 * std::sin(xli - g22) +
             r.D3210 * std::sin(xomi + xli - g32) + r.D3222 * std::sin(-xomi + xli - g32) +
             r.D4410 * std::sin(x2omi + x2li - g44) + r.D4422 * std::sin(x2li - g44) +
             r.D5220 * std::sin(xomi + xli - g52) + r.D5232 * std::sin(-xomi + xli - g52) +
             r.D5421 * std::sin(xomi + x2li - g54) + r.D5433 * std::sin(-xomi + x2li - g54);
      xldot = xni + r.Xfact;
      // The factor 2 belongs to the terms with twice xli. The perigee is held fixed in this
      // derivative; its motion enters through xomi at the next step.
      xnddt = r.D2201 * std::cos(x2omi + xli - g22) + r.D2211 * std::cos(xli - g22) +
              r.D3210 * std::cos(xomi + xli - g32) + r.D3222 * std::cos(-xomi + xli - g32) +
              r.D5220 * std::cos(xomi + xli - g52) + r.D5232 * std::cos(-xomi + xli - g52) +
              2.0 * (r.D4410 * std::cos(x2omi + x2li - g44) + r.D4422 * std::cos(x2li - g44) +
                     r.D5421 * std::cos(xomi + x2li - g54) + r.D5433 * std::cos(-xomi + x2li - g54));
      xnddt *= xldot;
    }
    // Whole steps go on until less than one is left. For t = 2000 the steps end at 1440 with ft =
    // 560; for t = -1000 at -720 with ft = -280; for t = 720 one full step is taken and ft is 0.
    if (std::fabs(t - atime) < ResonanceStep) {
      ft = t - atime;
      break;
    }
    xli = xli + xldot * delt + xndt * ResonanceHalfStepSquared;
    xni = xni + xndt * delt + xnddt * ResonanceHalfStepSquared;
    atime += delt;
  }
  // Second-order Taylor series over the rest, of the same form as a full step.
  const double n = xni + xndt * ft + xnddt * ft * ft * 0.5;
  const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
  // Solves the resonance angle of the constructor for the mean anomaly, with theta now taken at
  // time t.
  if (r.Kind == TResonance::Synchronous) mean.MeanAnomaly = xl - mean.Node - mean.Perigee + theta;
  else mean.MeanAnomaly = xl - 2.0 * mean.Node + 2.0 * theta;
  const double rateChange = n - FEpoch.MeanMotion;
  // The epoch's value cancels, so apart from rounding this stores n and replaces the mean motion
  // that was passed in.
  mean.MeanMotion = FEpoch.MeanMotion + rateChange;
}

// Adds the long-period changes of both bodies. Inclination and eccentricity change first, because
// the test and the sine and cosine that follow use the new inclination.
void TDeepSpace::ApplyPeriodics(double t, TMeanElements& mean) const {
  const TPeriodicChange sun = BodyChange(FSun, t);
  const TPeriodicChange moon = BodyChange(FMoon, t);
  const double pe = sun.Eccentricity + moon.Eccentricity;
  const double pinc = sun.Inclination + moon.Inclination;
  const double pl = sun.Longitude + moon.Longitude;
  double pgh = sun.Perigee + moon.Perigee;
  double ph = sun.Node + moon.Node;

  mean.Inclination += pinc;
  mean.Eccentricity += pe;
  const double sinI = std::sin(mean.Inclination), cosI = std::cos(mean.Inclination);
  // The limit is 0.2 rad, about 11.5 degrees. Above it sinI is large enough to divide by, and ph
  // must be divided before the perigee takes its share from it.
  if (mean.Inclination >= 0.2) {
    ph /= sinI;
    pgh -= cosI * ph;
    mean.Perigee += pgh;
    mean.Node += ph;
    mean.MeanAnomaly += pl;
    return;
  }
  // Low inclination: the node is ill-defined, so the terms are applied to the
  // components of the inclination vector and the node is taken back from
  // them, on the side nearest the old one (Lyddane's form).
  const double sinNode = std::sin(mean.Node), cosNode = std::cos(mean.Node);
  double alfdp = sinI * sinNode;
  double betdp = sinI * cosNode;
  // First-order change of both components. The node's part needs no division, since ph already
  // stands for sinI times the change of the node, which is what keeps this form regular at zero
  // inclination.
  alfdp += ph * cosNode + pinc * cosI * sinNode;
  betdp += -ph * sinNode + pinc * cosI * cosNode;
  mean.Node = std::fmod(mean.Node, TwoPi);
  // This sum stays well defined when node and perigee separately do not. It is formed with the old
  // node, and the perigee is recovered from it once the new node is known.
  double xls = mean.MeanAnomaly + mean.Perigee + cosI * mean.Node;
  xls += pl + pgh - pinc * mean.Node * sinI;
  const double oldNode = mean.Node;
  mean.Node = std::atan2(alfdp, betdp);
  // atan2 answers within -pi .. pi and may be a turn away from the old node. With an old node of
  // 6.2 and a result of -0.05 the gap exceeds pi, so a turn is added, giving about 6.23.
  if (std::fabs(oldNode - mean.Node) > std::numbers::pi) mean.Node += mean.Node < oldNode ? TwoPi : -TwoPi;
  // Must precede the next line: xls already contains pl, so subtracting the updated anomaly keeps
  // pl out of the perigee.
  mean.MeanAnomaly += pl;
  mean.Perigee = xls - mean.MeanAnomaly - cosI * mean.Node;
}
