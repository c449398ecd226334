/*
 * Turns calendar dates and Unix seconds into Julian dates, and Julian dates back into Unix
 * seconds.
 */
#include "orbit/JulianDate.h"

#include <cmath>

double JulianDateFromCalendar(int year, int month, int day, int hour, int minute, double second) {
  // From March on the inner floor adds 1, which takes off one day in a leap year, two otherwise.
  const double dayNumber = 367.0 * year - std::floor(7.0 * (year + std::floor((month + 9) / 12.0)) * 0.25) +
                           std::floor(275.0 * month / 9.0) + day + 1721013.5;
  return dayNumber + ((second / 60.0 + minute) / 60.0 + hour) / 24.0;
}

double JulianDateFromUnixSeconds(double unixSecondsUtc) {
  return UnixEpochJulianDate + unixSecondsUtc / SecondsPerDay;
}

double UnixSecondsFromJulianDate(double julianDate) {
  return (julianDate - UnixEpochJulianDate) * SecondsPerDay;
}
