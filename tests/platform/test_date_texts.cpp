/*
 * Checks date texts kept as day numbers. Day 0 is 30.12.1899 and 25569 is 01.01.1970. Short dates
 * parse only as real calendar days in DD.MM.YYYY, and times need hours and minutes in range.
 */
#include "platform/DateTexts.h"

#include <gtest/gtest.h>

TEST(DateTexts, DatesTimesAndDateTimeValues) {
  EXPECT_EQ(mv::ShortDateText(0), "30.12.1899");
  EXPECT_EQ(mv::ShortDateText(25569), "01.01.1970");
  EXPECT_EQ(mv::ParseShortDate("29.02.2024"), mv::ParseShortDate("28.02.2024").value() + 1);
  EXPECT_EQ(mv::ParseShortDate("01.03.2024"), mv::ParseShortDate("29.02.2024").value() + 1);
  EXPECT_FALSE(mv::ParseShortDate("29.02.2023"));
  EXPECT_FALSE(mv::ParseShortDate("1.13.2024"));
  EXPECT_FALSE(mv::ParseShortDate("2024-01-01"));
  EXPECT_EQ(mv::ParseShortDate(mv::ShortDateText(46000)), 46000);
  EXPECT_EQ(mv::ParseLongTime("0:00:00"), 0);
  EXPECT_EQ(mv::ParseLongTime("12:34"), 12 * 3600 + 34 * 60);
  EXPECT_FALSE(mv::ParseLongTime("12:60"));
  EXPECT_FALSE(mv::ParseLongTime("12"));
  // A message date of 10:30:00 and one shifted by 0.005 day (7 min 12 s).
  const double date = 46000 + (10 * 3600 + 30 * 60) / 86400.0;
  EXPECT_EQ(mv::DayOf(date), 46000);
  EXPECT_EQ(mv::SecondsOfDay(date), 37800);
  // 0.005 of a day is 0.005 × 86400 = 432 seconds.
  EXPECT_EQ(mv::SecondsOfDay(date + 0.005) - mv::SecondsOfDay(date), 432);
  // Just under midnight by rounding noise is the next day's 0:00:00.
  EXPECT_EQ(mv::DayOf(46001 - 1e-12), 46001);
  EXPECT_EQ(mv::SecondsOfDay(46001 - 1e-12), 0);
}
