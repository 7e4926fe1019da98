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

// The stamped fields are the low bits of the numbers; the host can only
// hold them when they form a time of day.
bool stampsValidTimeOfDay(const Mark& mark) {
  return (mark.hours & 31) <= 23 && (mark.minutes & 63) <= 59 && (mark.seconds & 31) <= 29;
}

}  // namespace

std::optional<Mark> parseMarkTime(const std::string& text) {
  if (text.size() > kMaxMarkLength)
    return std::nullopt;
  MarkFields fields = splitMarkFields(text);
  if (fields.colons < 2)
    return std::nullopt;
  auto hours = parseField(fields.hours);
  auto minutes = parseField(fields.minutes);
  auto seconds = parseField(fields.seconds);
  if (!hours || !minutes || !seconds)
    return std::nullopt;
  Mark mark{*hours, *minutes, *seconds};
  if (!stampsValidTimeOfDay(mark))
    return std::nullopt;
  return mark;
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
