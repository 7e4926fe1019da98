// The mark of -m: a time of day that processed files are stamped with.
#pragma once

#include <optional>
#include <string>

#include "util/files.h"
#include "util/result.h"

// Read from the LABELIST variable: hours, minutes and the two-second field,
// as written.
struct Mark {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// Parses "H:M:S": three numbers of at most three characters each, 15
// characters in all, that fit the fields of a DOS time word (hours 0-23,
// minutes 0-59, two-second steps 0-29). Otherwise no mark, with the reason
// and how to write one.
Result<Mark> parseMarkTime(const std::string& text);

// The time of day the mark stamps, as HH:MM:SS.
std::string stampedTimeOf(const Mark& mark);

// True when the stamp's time of day equals the mark; the time word is
// overwritten with the mark either way.
bool checkAndStampMark(const Mark& mark, dos::FileStamp& stamp);
