// The mark of -m: a time of day that processed files are stamped with.
#pragma once

#include <optional>
#include <string>

#include "util/files.h"

// Read from the LABELIST variable: hours, minutes and the two-second field,
// as written.
struct Mark {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// Parses "H:M:S"; no value when the text is not three numbers of at most
// three characters each, 15 characters in all, or gives no valid time of
// day once stamped.
std::optional<Mark> parseMarkTime(const std::string& text);

// True when the stamp's time of day equals the mark; the time word is
// overwritten with the mark either way.
bool checkAndStampMark(const Mark& mark, dos::FileStamp& stamp);
