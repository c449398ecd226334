#pragma once

// The deep-space part of the SGP4 model (SDP4), for orbits of 225 minutes and
// more: the secular and long-period effects of the Moon and the Sun, and the
// resonance of 12-hour (eccentric) and 24-hour (geostationary) orbits with the
// Earth's gravity field, integrated in half-day steps from the epoch.

#include "orbit/Sgp4Model.h"

// One perturbing body's long-period terms, in the form both bodies share.
struct TBodyPeriodics {
  double E2 = 0, E3 = 0;             // eccentricity
  double I2 = 0, I3 = 0;             // inclination
  double L2 = 0, L3 = 0, L4 = 0;     // mean longitude
  double Gh2 = 0, Gh3 = 0, Gh4 = 0;  // perigee
  double H2 = 0, H3 = 0;             // node
  double MeanAnomalyAtEpoch = 0;     // of the body, radians
  double MeanMotion = 0;             // of the body, radians per minute
  double Eccentricity = 0;           // of the body's apparent orbit
};

// The 12- or 24-hour resonance: its amplitudes and the starting state of the
// integration.
struct TResonance {
  enum TKind { None, Synchronous, HalfDay } Kind = None;
  double Del1 = 0, Del2 = 0, Del3 = 0;  // synchronous
  double D2201 = 0, D2211 = 0, D3210 = 0, D3222 = 0, D4410 = 0, D4422 = 0, D5220 = 0, D5232 = 0, D5421 = 0,
         D5433 = 0;                     // half-day
  double Xfact = 0;                     // rad/min
  double XlamoAtEpoch = 0;              // resonance angle at epoch, radians
};

class TDeepSpace {
public:
  // epochDays: days since 1949 December 31 00:00 UT; siderealAtEpoch:
  // Greenwich sidereal angle then; the secular rates (rad/min) are the
  // near-Earth part's.
  TDeepSpace(const TMeanElements& epoch, double epochDays, double siderealAtEpoch, double meanAnomalyRate,
             double perigeeRate, double nodeRate);

  // The lunar-solar secular rates and the resonance applied at minutes t to
  // elements already carrying the near-Earth secular terms.
  void ApplySecular(double t, TMeanElements& mean) const;
  // The lunar-solar long-period terms at minutes t; mean.MeanMotion is left.
  void ApplyPeriodics(double t, TMeanElements& mean) const;

private:
  void IntegrateResonance(double t, TMeanElements& mean) const;

  TMeanElements FEpoch;
  double FSiderealAtEpoch;
  double FPerigeeRate;
  TBodyPeriodics FSun, FMoon;
  // Lunar-solar secular rates, per minute.
  double FEccentricityRate = 0, FInclinationRate = 0, FMeanAnomalyRate = 0, FPerigeeRateLs = 0, FNodeRate = 0;
  TResonance FResonance;
};
