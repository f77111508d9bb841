/*
 * Turns calendar dates and clock readings into fractional day counts and formats such counts as
 * text. Both directions go through a whole number of days since 0000-03-01, shifted by
 * kEpochFromCivilZero: DaysFromCivil serves DayCount, and its inverse CivilFromDays serves
 * FormatDayCount. NowAsDayCount feeds the local time to DayCount.
 */
#include "text/day_count.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

constexpr int64_t kEpochFromCivilZero = 693899;  // days from 0000-03-01 to 1899-12-30
constexpr double kFirstDay = -693593;            // 0001-01-01
constexpr double kLastDay = 2958466;             // 10000-01-01

// Days since 0000-03-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day at the very end: January and February
  // belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days gathered so far, so that dividing by 365 gives the year within the
  // era, 0 to 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

double DayCount(int year, int month, int day, int hour, int minute, int second) {
  const double days = static_cast<double>(DaysFromCivil(year, month, day) - kEpochFromCivilZero);
  return days + (hour * 3600 + minute * 60 + second) / 86400.0;
}

double NowAsDayCount() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return DayCount(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec) +
         now.tv_nsec / 1e9 / 86400.0;
}

std::string FormatDayCount(double days) {
  if (!std::isfinite(days) || days < kFirstDay || days >= kLastDay) return {};
  // The fraction is the time of day also before 1899-12-30, where -1.25 is 1899-12-29 06:00.
  int64_t whole = static_cast<int64_t>(std::trunc(days));
  // Rounding to milliseconds absorbs the binary error of the fraction, which could otherwise show
  // a time one second early.
  int64_t ms = std::llround(std::fabs(days - static_cast<double>(whole)) * 86400000.0);
  if (ms >= 86400000) {  // rounding reached midnight
    ms -= 86400000;
    // The step follows the sign of days, not of whole, which may be 0: -0.9999999999 becomes -1 at
    // midnight.
    whole += days < 0 ? -1 : 1;
  }
  int y = 0, m = 0, d = 0;
  CivilFromDays(whole + kEpochFromCivilZero, y, m, d);
  const int64_t seconds = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d,
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
  return text;
}
