// The run driver: the command line, the file loop with its time stamps and
// mark, the per-file dispatch, and the error log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/dos.h"

// The main routine, given the command line's words with the program's name
// first, as in argv; its result is the process's exit status.
int runMain(const std::vector<std::string>& commandLine);

// The loop over the matching files of the current directory.
void processFiles(const std::string& wildcard);

// The steps of one file, by the options of the run.
void processFile(std::string& name);

// Appends the name to "LABELIST.err" in the start directory.
void logArchiveError(const std::string& name);

// The mark of -m, read from the LABELIST variable: hours, minutes and the
// two-second field, as written.
struct Mark {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// Parses "H:M:S"; no value when the text is not three numbers of at most
// three characters each, 15 characters in all, or gives no valid time of
// day once stamped.
std::optional<Mark> parseMarkTime(const std::string& text);

// 1 when the stamp's time of day equals the mark; the time word is
// overwritten with the mark either way.
int checkAndStampMark(const Mark& mark, dos::FileStamp& stamp);
