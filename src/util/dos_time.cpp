// DOS time and date words and a file's stamp: the same on every host.
#include <algorithm>
#include <cstdio>

#include "util/dos_host.h"
#include "util/files.h"

namespace dos {

namespace {

// The year field of a date word has seven bits, so it spans 1980 to 1980 + 127 = 2107.
constexpr int firstDosYear = 1980;
constexpr int lastDosYear = 2107;

bool isLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must be 1 to 12, as it indexes the table unchecked.
int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

DosWords packDosWords(const CalendarTime& local) {
  CalendarTime t = local;
  t.seconds = std::min(t.seconds, 59);  // a leap second
  // A year outside the range would spill out of its seven bits, so the whole time moves to the
  // nearest end; 58 is the last even second.
  if (t.year < firstDosYear)
    t = CalendarTime{firstDosYear, 1, 1, 0, 0, 0};
  else if (t.year > lastDosYear)
    t = CalendarTime{lastDosYear, 12, 31, 23, 59, 58};
  DosWords words;
  // Seconds are halved to fit five bits: 13:45:31 packs to 0x6DAF and unpacks as 13:45:30.
  words.time = static_cast<std::uint16_t>((t.hours << 11) | (t.minutes << 5) | (t.seconds / 2));
  // 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 0x586F.
  words.date = static_cast<std::uint16_t>(((t.year - firstDosYear) << 9) | (t.month << 5) | t.day);
  return words;
}

Result<CalendarTime> unpackDosWords(std::uint16_t time, std::uint16_t date) {
  const int hours = time >> 11, minutes = (time >> 5) & 0x3F, twoSeconds = time & 0x1F;
  const int year = firstDosYear + (date >> 9), month = (date >> 5) & 0x0F, day = date & 0x1F;
  if (hours > 23 || minutes > 59 || twoSeconds > 29)
    return stampUnset;
  // The month is tested before daysInMonth is called, since its four bits can also hold 0 or 13 to
  // 15.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
    return stampUnset;
  return CalendarTime{year, month, day, hours, minutes, twoSeconds * 2};
}

Result<FileStamp> stampAt(const HostTime& modified) {
  const Result<CalendarTime> local = localTimeOf(modified);
  if (!local)
    return failure(local.reason());
  FileStamp stamp;
  const DosWords words = packDosWords(*local);
  stamp.time = words.time;
  stamp.date = words.date;
  // The second copy of the words lets timeToSet detect a later change to either.
  stamp.readTime = stamp.time;
  stamp.readDate = stamp.date;
  stamp.hostSeconds = modified.seconds;
  stamp.hostNanos = modified.nanos;
  return stamp;
}

FileStamp hostStampAt(const HostTime& modified) {
  FileStamp stamp;
  stamp.hostSeconds = modified.seconds;
  stamp.hostNanos = modified.nanos;
  stamp.wordsPending = true;
  return stamp;
}

// On failure the stamp is left as it was, its words still pending.
Status withDosWords(FileStamp& stamp) {
  if (!stamp.wordsPending)
    return success();
  Result<FileStamp> converted = stampAt(HostTime{stamp.hostSeconds, stamp.hostNanos});
  if (!converted)
    return failure(converted.reason());
  stamp = converted.take();
  return success();
}

// A date word of 0 is never read from a file: such a stamp holds no host
// time to restore.
Result<HostTime> timeToSet(const FileStamp& stamp) {
  // Unchanged words give back the host time itself, keeping the odd second and the nanoseconds
  // that the words cannot hold.
  if (stamp.wordsPending ||
      (stamp.time == stamp.readTime && stamp.date == stamp.readDate && stamp.readDate != 0))
    return HostTime{stamp.hostSeconds, stamp.hostNanos};
  const Result<CalendarTime> local = unpackDosWords(stamp.time, stamp.date);
  if (!local)
    return failure(local.reason());
  return hostTimeOf(*local);
}

// Fields are not validated: a date of 0 prints as 00-00-80.
std::string dosDateText(std::uint16_t date) {
  const unsigned day = date & 31u;
  const unsigned month = (date >> 5) & 15u;
  const unsigned year = firstDosYear + (date >> 9);
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%02u", month, day, year % 100u);
  return text;
}

}  // namespace dos
