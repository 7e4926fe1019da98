/*
 * Builds the text pieces of archive listings: DOS stamps, saved-space percentages, a title,
 * comment lines and the closing totals. The stamps and totals are formatted by printed, which
 * measures its output before filling a string, while the append functions add to the end of the
 * caller's listing. A caller passes each member's sizes to ListingTotals::count and, after the
 * last one, hands the sums to appendTotalLines.
 */
#include "archive/formats/listing.h"

#include <cstdarg>
#include <cstdio>

std::string printed(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // Measuring uses up the va_list it is given, so it runs on the copy and leaves args for the pass
  // that writes.
  int length = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The extra byte is for the terminating NUL that vsnprintf also writes. A negative length, a
  // formatting error, leaves the string empty.
  if (length > 0)
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  va_end(args);
  return out;
}

std::string dosDate(uint16_t date) {
  // The year field counts from 1980: 11 gives 91, and 20 gives 100 % 100, shown as 00.
  return printed("%02u-%02u-%02u", (date >> 5) & 15u, date & 31u, ((date >> 9) + 80u) % 100u);
}

std::string dosTime(uint16_t time) {
  return printed("%02u:%02u", (time >> 11) & 31u, (time >> 5) & 63u);
}

std::string zooDate(uint16_t date) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  unsigned month = (date >> 5) & 15u;
  // The four-bit month can also be 0 or 13 to 15, which would index outside the table.
  const char* name = month >= 1 && month <= 12 ? months[month - 1] : "???";
  return printed("%2u %s %02u", date & 31u, name, ((date >> 9) + 80u) % 100u);
}

std::string zooTime(uint16_t time) {
  return printed("%02u:%02u:%02u", (time >> 11) & 31u, (time >> 5) & 63u, (time & 31u) * 2);
}

int ratioPercent(uint64_t size, uint64_t packed) {
  // Besides the division by zero, this keeps the unsigned subtraction below from wrapping when
  // packing made a member larger.
  if (size == 0 || packed >= size)
    return 0;
  return static_cast<int>((size - packed) * 100 / size);
}

void ListingTotals::count(uint64_t memberSize, uint64_t memberPacked) {
  size += memberSize;
  packed += memberPacked;
  ++files;
}

void appendArchiveTitle(Bytes& listing, const std::string& shownName, const Bytes& comment) {
  appendText(listing, "Archive: " + shownName + "\n");
  appendCommentLines(listing, comment, "");
}

void appendTotalLines(Bytes& listing, const ListingTotals& totals, int beforePacked,
                      int beforeCount) {
  appendText(listing,
             printed("----------%*s----------  -----%*s----\n", beforePacked, "", beforeCount, ""));
  appendText(listing, printed("%10llu%*s%10llu  %4d%%%*s%zu %s\n",
                              static_cast<unsigned long long>(totals.size), beforePacked, "",
                              static_cast<unsigned long long>(totals.packed), totals.ratio(),
                              beforeCount, "", totals.files, totals.filesWord()));
}

void appendCommentLines(Bytes& listing, const Bytes& comment, const std::string& prefix) {
  size_t start = 0;
  while (start < comment.size()) {
    size_t end = start;
    while (end < comment.size() && comment[end] != '\n')
      ++end;
    size_t textEnd = end;
    // Only a CR in front of an LF goes; one at the very end of the comment stays.
    if (end < comment.size() && textEnd > start && comment[textEnd - 1] == '\r')
      --textEnd;
    appendText(listing, prefix);
    listing.insert(listing.end(), comment.begin() + static_cast<long>(start),
                   comment.begin() + static_cast<long>(textEnd));
    listing.push_back('\n');
    start = end + 1;
  }
}
