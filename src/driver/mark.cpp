#include <cstddef>
#include <optional>
#include <string>

#include "driver/mark.h"

#include "util/files.h"

namespace {

constexpr std::size_t kMaxMarkLength = 15;
constexpr std::size_t kMaxFieldLength = 3;

struct MarkFields {
  std::string hours;
  std::string minutes;
  std::string seconds;
  int colons = 0;
};

// Hours up to the first colon, minutes up to the second, and the seconds
// from everything after it, further colons skipped (so 1:2:3:4 gives 34).
MarkFields splitMarkFields(const std::string& text) {
  MarkFields fields;
  for (char c : text) {
    if (c == ':') {
      ++fields.colons;
      continue;
    }
    if (fields.colons == 0)
      fields.hours += c;
    else if (fields.colons == 1)
      fields.minutes += c;
    else
      fields.seconds += c;
  }
  return fields;
}

// atol: leading blanks, an optional sign, then decimal digits up to the
// first other character. No value when the field holds no digit at all.
std::optional<int> parseNumber(const std::string& field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ')
    ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-'))
    negative = field[i++] == '-';
  if (i >= field.size() || field[i] < '0' || field[i] > '9')
    return std::nullopt;
  int value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    value = value * 10 + (field[i] - '0');
  return negative ? -value : value;
}

std::optional<int> parseField(const std::string& field) {
  if (field.empty() || field.size() > kMaxFieldLength)
    return std::nullopt;
  return parseNumber(field);
}

const char kHowToWrite[] =
    "write H:M:S, the third number counting two-second steps (23:59:29 stamps 23:59:58)";

Failure noMark(const std::string& why) {
  return failure(why + "; " + kHowToWrite);
}

bool within(int value, int highest) {
  return value >= 0 && value <= highest;
}

std::string twoDigits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

}  // namespace

Result<Mark> parseMarkTime(const std::string& text) {
  if (text.size() > kMaxMarkLength)
    return noMark("it is longer than 15 characters");
  MarkFields fields = splitMarkFields(text);
  if (fields.colons < 2)
    return noMark("it is not three numbers");
  auto hours = parseField(fields.hours);
  auto minutes = parseField(fields.minutes);
  auto seconds = parseField(fields.seconds);
  if (!hours || !minutes || !seconds)
    return noMark("it is not three numbers of at most three characters");
  // A number wider than its field would be stamped cut down to the field
  // and then never match again.
  if (!within(*hours, 23))
    return noMark("the hours go from 0 to 23");
  if (!within(*minutes, 59))
    return noMark("the minutes go from 0 to 59");
  if (!within(*seconds, 29))
    return noMark("the third number counts two-second steps, from 0 to 29");
  return Mark{*hours, *minutes, *seconds};
}

std::string stampedTimeOf(const Mark& mark) {
  return twoDigits(mark.hours) + ":" + twoDigits(mark.minutes) + ":" + twoDigits(2 * mark.seconds);
}

bool checkAndStampMark(const Mark& mark, dos::FileStamp& stamp) {
  int hours = stamp.time >> 11;
  int minutes = (stamp.time >> 5) & 63;
  int seconds = stamp.time & 31;
  bool matches = hours == mark.hours && minutes == mark.minutes && seconds == mark.seconds;
  stamp.time = static_cast<std::uint16_t>(((mark.hours & 31) << 11) | ((mark.minutes & 63) << 5) |
                                          (mark.seconds & 31));
  return matches;
}
