#pragma once
// Display and parsing of the program's date and time values: days since
// 30 December 1899 shown as "09.12.2026", seconds of a day as "9:05:03".
#include <optional>
#include <string>

namespace mv {
std::string ShortDateText(int day);    // "09.12.2026"
std::string LongTimeText(int seconds); // "9:05:03"
// dd.mm.yy or dd.mm.yyyy (a two-digit year is in this century); nothing for
// text that is no valid date.
std::optional<int> ParseShortDate(const std::string &text);
// h:mm or h:mm:ss; nothing for text that is no valid time of day.
std::optional<int> ParseLongTime(const std::string &text);
// Day number and seconds of day of a date-time value (days since
// 30 December 1899, the fraction being the time of day), rounded to the
// nearest second.
int DayOf(double dateTime);
int SecondsOfDay(double dateTime);
} // namespace mv
