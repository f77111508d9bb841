#pragma once
// Times are day counts since 1899-12-30 00:00 local time: whole days, plus the time of day as
// the fraction.
#include <string>

double NowAsDayCount();
double DayCount(int year, int month, int day, int hour, int minute, int second);
// "yyyy-mm-dd hh:nn:ss"; empty for a value no calendar date matches (years 1 to 9999).
std::string FormatDayCount(double days);
