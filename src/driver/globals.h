// The run's state: option flags, names fixed at the start of the run, the
// streams the record search hands to the formatter, and the program's three
// long-lived objects. The lower subsystems read these; only the driver (and
// the few steps named beside each) sets them.
#pragma once

#include <cstdint>
#include <string>

#include "util/dos.h"

class DescriptionStore;
class RecordFormatter;
class ArchiveCommenter;

extern DescriptionStore descriptionStore;
extern RecordFormatter recordFormatter;
extern ArchiveCommenter archiveCommenter;

extern int optShort;    // -4
extern int optComment;  // -c
extern int optText;     // -t
extern int optGet;      // -g
extern int optMark;     // -m, and a mark value exists

extern int errorFlag;     // -1 once an archiver failure was logged
extern int storeChanged;  // 1 once a descript.ion entry was set (addShortDescription)
extern bool runFailed;    // something other than an archiver failed (exit status 1)

extern dos::FileStamp curTime;  // the stamp of the file in hand

extern std::string listName;  // DIRN as typed
extern std::string startDir;  // current directory when the run started
extern std::string workDir;   // the directory part of FILEMASK
extern std::string outName;   // destination of -t, or of -g

extern dos::TextStream* inFile;   // the list or listing being read
extern dos::TextStream* outFile;  // where formatted record lines go
