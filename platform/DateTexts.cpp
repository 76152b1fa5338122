/*
 * Converts the program's day numbers and seconds of a day to and from display text, and splits a
 * fractional date-time into the two. Day numbers are shifted by kUnixEpochDay to reach the
 * civil-date helpers and shifted back after parsing. Both parsers trim spaces, read short runs of
 * digits and reject any text left over.
 */
#include "platform/DateTexts.h"

#include "platform/CivilDate.h"

#include <cmath>
#include <cstdio>

namespace mv {
namespace {
// Reads up to maxDigits digits at text[i]; false when there is none.
bool ReadNumber(const std::string &text, std::size_t &i, int maxDigits, int &value) {
  value = 0;
  int digits = 0;
  // Stops after maxDigits, so in "123." with a limit of 2 the '3' is left for the separator test,
  // which then fails.
  while (i < text.size() && digits < maxDigits && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    ++digits;
  }
  return digits > 0;
}

std::string TrimBlanks(const std::string &text) {
  const std::size_t begin = text.find_first_not_of(' ');
  const std::size_t end = text.find_last_not_of(' ');
  // Text that is empty or all blanks gives an empty string.
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

long long RoundedSeconds(double dateTime) {
  return std::llround(dateTime * 86400.0);
}
} // namespace

std::string ShortDateText(int day) {
  const CivilDate date = CivilFromDays(day - kUnixEpochDay);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04lld", date.Day, date.Month, date.Year);
  return text;
}

std::string LongTimeText(int seconds) {
  char text[32];
  // Hours are not wrapped: 90000 seconds shows as "25:00:00".
  std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::optional<int> ParseShortDate(const std::string &input) {
  const std::string text = TrimBlanks(input);
  std::size_t i = 0;
  int d, m, y;
  if (!ReadNumber(text, i, 2, d) || i >= text.size() || text[i++] != '.' || !ReadNumber(text, i, 2, m) ||
      i >= text.size() || text[i++] != '.')
    return std::nullopt;
  const std::size_t yearStart = i;
  if (!ReadNumber(text, i, 4, y) || i != text.size())
    return std::nullopt;
  // Counts the digits read: "1.2.26" becomes 2026, while "1.2.026" keeps year 26.
  if (i - yearStart <= 2)
    y += 2000; // a two-digit year is in this century
  if (m < 1 || m > 12 || d < 1 || y < 1)
    return std::nullopt;
  if (d > DaysInMonth(y, m))
    return std::nullopt;
  return static_cast<int>(DaysFromCivil(y, m, d) + kUnixEpochDay);
}

std::optional<int> ParseLongTime(const std::string &input) {
  const std::string text = TrimBlanks(input);
  std::size_t i = 0;
  int h, m, s = 0;
  if (!ReadNumber(text, i, 2, h) || i >= text.size() || text[i++] != ':' || !ReadNumber(text, i, 2, m))
    return std::nullopt;
  // Seconds are optional, but a ':' must be followed by digits.
  if (i < text.size() && (text[i++] != ':' || !ReadNumber(text, i, 2, s)))
    return std::nullopt;
  if (i != text.size() || h > 23 || m > 59 || s > 59)
    return std::nullopt;
  return h * 3600 + m * 60 + s;
}

int DayOf(double dateTime) {
  const long long total = RoundedSeconds(dateTime);
  // Rounds toward minus infinity, so -1 second falls on day -1, not day 0.
  return static_cast<int>(total >= 0 ? total / 86400 : -((-total + 86399) / 86400));
}

int SecondsOfDay(double dateTime) {
  const long long total = RoundedSeconds(dateTime);
  // Always 0 to 86399: a total of -1 gives 86399.
  return static_cast<int>(((total % 86400) + 86400) % 86400);
}
} // namespace mv
