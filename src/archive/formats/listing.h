// Pieces shared by the archive listings.
#pragma once

#include <cstdint>
#include <string>

#include "archive/formats/bytes.h"

// "MM-DD-YY" and "HH:MM" of a DOS date and time stamp.
std::string dosDate(uint16_t date);
std::string dosTime(uint16_t time);
// "DD Mon YY" and "HH:MM:SS", as the ZOO listing shows them.
std::string zooDate(uint16_t date);
std::string zooTime(uint16_t time);

// Saved space in percent of the original size, 0 for an empty file.
int ratioPercent(uint64_t size, uint64_t packed);

// What the last line of a listing sums up: its members' sizes, packed
// sizes and count.
struct ListingTotals {
  uint64_t size = 0;
  uint64_t packed = 0;
  size_t files = 0;
  void count(uint64_t memberSize, uint64_t memberPacked);
  int ratio() const { return ratioPercent(size, packed); }
  // "file" or "files", as the count takes it.
  const char* filesWord() const { return files == 1 ? "file" : "files"; }
};

// The first lines of the ZIP and PAK listings: "Archive: " and the name the
// archive is shown by, then its comment (appendCommentLines).
void appendArchiveTitle(Bytes& listing, const std::string& shownName, const Bytes& comment);

// The last two lines of the ZIP and PAK listings: a rule under the columns
// summed up, then the totals: the size, after `beforePacked` spaces the
// packed size and the ratio, and after `beforeCount` spaces the count of
// files under the names.
void appendTotalLines(Bytes& listing, const ListingTotals& totals, int beforePacked,
                      int beforeCount);

// Appends a stored comment as lines of the listing, each behind `prefix` and
// ended by LF: a CR before the LF of a line is dropped, and a last line
// without a line end gets one. An empty comment adds nothing.
void appendCommentLines(Bytes& listing, const Bytes& comment, const std::string& prefix);

// printf into a std::string. Its arguments are checked against the C99
// printf family; the build names that check for the compiler in use.
std::string printed(const char* fmt, ...) __attribute__((format(LABELIST_PRINTF_CHECK, 1, 2)));
