#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driver/mark.h"
#include "util/files.h"

namespace {

struct MarkCase {
  const char* text;
  std::optional<Mark> expected;
};

TEST(ParseMarkTime, ReadsThreeFields) {
  const MarkCase cases[] = {
      {"10:20:15", Mark{10, 20, 15}}, {"08:05:07", Mark{8, 5, 7}},  // leading zeros are decimal
      {"1:2:1:4", Mark{1, 2, 14}},  // further colons join the seconds
      {" 1:2:3", Mark{1, 2, 3}},    // atol skips leading blanks
      {"1:2:3x", Mark{1, 2, 3}},    // and stops at the first non-digit
      {"0:0:0", Mark{0, 0, 0}},
  };
  for (const MarkCase& c : cases) {
    auto mark = parseMarkTime(c.text);
    ASSERT_TRUE(mark) << c.text;
    EXPECT_EQ(mark->hours, c.expected->hours) << c.text;
    EXPECT_EQ(mark->minutes, c.expected->minutes) << c.text;
    EXPECT_EQ(mark->seconds, c.expected->seconds) << c.text;
  }
}

TEST(ParseMarkTime, RefusesWhatIsNoMark) {
  const char* const refused[] = {
      "",                  // nothing
      "10:20",             // one colon
      "1020",              // no colon
      "10::30",            // empty field
      ":20:30",            // empty hours
      "10:20:",            // empty seconds
      "1000:20:30",        // field of four characters
      "10:20:30:40:50:6",  // longer than 15 characters
      "a:b:c",             // no digits
      "25:00:00",          // no time of day the host can hold
      "10:60:00",
      "10:20:30",  // two-second field above 29 (60 seconds)
      "10:20:31",
      "-1:20:30",  // stamps hours 31
      "12:34:56",  // would stamp the two-second field 24 and never match
      "24:00:00",  // hours, minutes, two-second steps just past their ends
      "23:60:00",
      "23:59:30",
      "0:-1:0",
  };
  for (const char* text : refused) {
    const Result<Mark> mark = parseMarkTime(text);
    EXPECT_FALSE(mark) << text;
    EXPECT_NE(mark.reason().find("23:59:29 stamps 23:59:58"), std::string::npos) << text;
  }
}

TEST(ParseMarkTime, SaysWhichFieldIsOutOfItsRange) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"24:00:00", "the hours go from 0 to 23"},
      {"10:60:00", "the minutes go from 0 to 59"},
      {"23:59:58", "the third number counts two-second steps, from 0 to 29"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseMarkTime(c.text).reason().rfind(c.why, 0), 0u) << c.text;
}

TEST(ParseMarkTime, EveryMarkAtTheEndsOfItsFieldsMatchesOnceStamped) {
  for (const char* text : {"23:59:29", "0:0:0", "23:0:29"}) {
    const Result<Mark> mark = parseMarkTime(text);
    ASSERT_TRUE(mark) << text << ": " << mark.reason();
    dos::FileStamp stamp;
    checkAndStampMark(*mark, stamp);
    EXPECT_TRUE(checkAndStampMark(*mark, stamp)) << text;
  }
  EXPECT_EQ(stampedTimeOf(*parseMarkTime("23:59:29")), "23:59:58");
  EXPECT_EQ(stampedTimeOf(*parseMarkTime("8:5:7")), "08:05:14");
}

dos::FileStamp stampAt(int hours, int minutes, int twoSeconds, std::uint16_t date) {
  dos::FileStamp stamp;
  stamp.time = static_cast<std::uint16_t>((hours << 11) | (minutes << 5) | twoSeconds);
  stamp.date = date;
  return stamp;
}

TEST(CheckAndStampMark, MatchesTheTimeOfDayAndStampsIt) {
  const std::uint16_t date = (41 << 9) | (3 << 5) | 15;
  dos::FileStamp marked = stampAt(10, 20, 30, date);
  EXPECT_TRUE(checkAndStampMark(Mark{10, 20, 30}, marked));
  EXPECT_EQ(marked.time, stampAt(10, 20, 30, date).time);

  dos::FileStamp other = stampAt(9, 0, 0, date);
  EXPECT_FALSE(checkAndStampMark(Mark{10, 20, 30}, other));
  EXPECT_EQ(other.time, stampAt(10, 20, 30, date).time);
  EXPECT_EQ(other.date, date);
}

// A value whose third number passes 29 is no mark at all: stamped cut down
// to its field, it would never match again, so files are not marked.
TEST(CheckAndStampMark, NumberWiderThanItsFieldIsNoMark) {
  EXPECT_FALSE(parseMarkTime("12:34:56"));
  EXPECT_FALSE(parseMarkTime("23:59:58"));
}

}  // namespace
