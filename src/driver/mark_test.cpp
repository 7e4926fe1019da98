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
      {"1:2:3:4", Mark{1, 2, 34}},     // further colons join the seconds
      {"12:34:56", Mark{12, 34, 56}},  // stamps 24, never matches
      {" 1:2:3", Mark{1, 2, 3}},       // atol skips leading blanks
      {"1:2:3x", Mark{1, 2, 3}},       // and stops at the first non-digit
      {"0:0:0", Mark{0, 0, 0}},
  };
  for (const MarkCase& c : cases) {
    auto mark = parseMarkTime(c.text);
    ASSERT_TRUE(mark.has_value()) << c.text;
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
  };
  for (const char* text : refused)
    EXPECT_FALSE(parseMarkTime(text).has_value()) << text;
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

TEST(CheckAndStampMark, NumberWiderThanItsFieldNeverMatchesButIsStampedMasked) {
  dos::FileStamp stamp = stampAt(12, 34, 24, 0x1234);
  EXPECT_FALSE(checkAndStampMark(Mark{12, 34, 56}, stamp));
  EXPECT_EQ(stamp.time & 31, 24);
  EXPECT_FALSE(checkAndStampMark(Mark{12, 34, 56}, stamp));
}

}  // namespace
