#pragma once

// Julian dates: days since noon of 1 January 4713 BC (proleptic Julian
// calendar), the time scale of orbital elements. UTC throughout; leap seconds
// are not counted, as in Unix time.

constexpr double UnixEpochJulianDate = 2440587.5;  // 1970-01-01 00:00 UTC
constexpr double J2000JulianDate = 2451545.0;      // 2000-01-01 12:00
constexpr double SecondsPerDay = 86400.0;
constexpr double MinutesPerDay = 1440.0;

// The Julian date of a Gregorian calendar date and time of day, valid for the
// years 1901 .. 2099 (the rule without the century corrections).
double JulianDateFromCalendar(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);

double JulianDateFromUnixSeconds(double unixSecondsUtc);
double UnixSecondsFromJulianDate(double julianDate);
