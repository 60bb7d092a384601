/*
 * Checks that the date-time pictures format as stored and that the parser takes every stored form
 * and rejects anything else. Time-only text parses onto day zero, 1899-12-30.
 */
#include <gtest/gtest.h>

#include "text/DateTimeText.h"
#include "text/LogTimestamp.h"

using namespace casesync::text;

namespace {
const LocalDateTime kSample{2024, 3, 7, 9, 5, 4, 7};
}

TEST(DateTimeText, FormatsThePicturesTheSystemStores) {
  struct Case { const char* picture; const char* text; };
  for (auto [picture, text] : {
           // A trailing blank in the picture is copied into the output as it is.
           Case{"YYYY-MM-DD", "2024-03-07"},
           Case{"YYYY-MM-DD ", "2024-03-07 "},
           Case{"HH:NN:SS.zzz", "09:05:04.007"},
           Case{"YYYY-MM-DD HH:NN:SS.zzz", "2024-03-07 09:05:04.007"},
           Case{"YYYY-MM-DD HH:MM:SS", "2024-03-07 09:05:04"},  // MM after HH: minutes
           Case{"HH:MM", "09:05"},
           Case{"MM/DD HH", "03/07 09"},
           Case{"yyyy-mm-dd hh:nn", "2024-03-07 09:05"},
       })
    EXPECT_EQ(formatDateTime(picture, kSample), text) << picture;
}

TEST(DateTimeText, ParsesEveryStoredForm) {
  struct Case { const char* text; LocalDateTime value; };
  for (const auto& [text, value] : {
           Case{"2024-03-07", {2024, 3, 7, 0, 0, 0, 0}},
           Case{"2024-03-07 ", {2024, 3, 7, 0, 0, 0, 0}},
           Case{"2024-03-07 09:05", {2024, 3, 7, 9, 5, 0, 0}},
           Case{"2024-03-07 09:05:04", {2024, 3, 7, 9, 5, 4, 0}},
           Case{"2024-03-07 09:05:04.007", {2024, 3, 7, 9, 5, 4, 7}},
           Case{"2024-03-07        09:05", {2024, 3, 7, 9, 5, 0, 0}},  // padded date column + time
           Case{"09:05:04.5", {1899, 12, 30, 9, 5, 4, 500}},
           Case{"23:59", {1899, 12, 30, 23, 59, 0, 0}},
           Case{"2024-02-29", {2024, 2, 29, 0, 0, 0, 0}},
       })
    EXPECT_EQ(parseDateTime(text), value) << text;
}

TEST(DateTimeText, RejectsWhatIsNotADateOrTime) {
  // Fields must have their full two- or four-digit width, the fraction one to three digits, and
  // the separator must be a blank; 24:00 and minute 60 are out of range.
  for (const char* text : {"", " ", "2023-02-29", "2024-13-01", "24:00", "09:60", "2024-3-7", "2024-03-07x",
                           "2024-03-07 9:05", "09:05:", "09:05:04.", "09:05:04.1234", "2024-03-07T09:05"})
    EXPECT_FALSE(parseDateTime(text).has_value()) << '"' << text << '"';
}

TEST(DateTimeText, UploadStampSurvivesFormatAndParse) {
  const std::string stamp = formatDateTime("YYYY-MM-DD HH:NN:SS.zzz", kSample);
  EXPECT_EQ(parseDateTime(stamp), kSample);
}

TEST(LogTimestamp, PutsDateBlankTimeThenTheTextWithItsOwnBlanks) {
  // The line is the stamp followed directly by the text, whose own leading blanks stay as given.
  EXPECT_EQ(logTimestamp(kSample), "2024-03-07 09:05:04");
  EXPECT_EQ(timestampedLine(kSample, "  正在连接服务器!"), "2024-03-07 09:05:04  正在连接服务器!");
}
