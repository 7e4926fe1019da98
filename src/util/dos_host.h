// What each host's file gives the parts of the DOS services that are the same
// on every host.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace dos {

// The host's name for a DOS path: separators converted, and an existing file
// found under other letter case (the exact name wins). A name that does not
// exist in any case comes back converted but otherwise unchanged.
std::string hostPath(const std::string& path);

// fopen for a host path, its name taken in the DOS code page; mode as for
// fopen ("rb", "wb", "ab"). Reading takes regular files only (a FIFO or a
// device is refused without waiting on it).
std::FILE* openHostFile(const std::string& path, const char* mode);

// fopen for an exact name of the current directory (dos::Exact), never
// through a symlink: "rb" opens a regular file, "wbx" creates a new one
// exclusively, "ab" appends to a regular file, created when missing.
std::FILE* openExactFile(const std::string& name, const char* mode);

}  // namespace dos

namespace dos {

// A local date and time of day, field by field.
struct CalendarTime {
  int year = 0;   // e.g. 1991
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// The DOS time and date words of a local time; years outside 1980-2107 are
// taken as the ends of that range.
void packDosWords(const CalendarTime& local, std::uint16_t& time, std::uint16_t& date);

// The local time that DOS words name; false when they hold no valid time of
// day or no valid date.
bool unpackDosWords(std::uint16_t time, std::uint16_t date, CalendarTime& local);

}  // namespace dos
