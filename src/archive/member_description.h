// Descriptions that uploaders pack into their archives: FILE_ID.DIZ, else
// DESC.SDI, else FILE_ID.ANS, read by the reader best at the archive's kind
// (member_readers.h: the program's own ZIP reader, arj, nomarch or arc on a
// private copy), and through the archive lister and unpacker `lsar` and
// `unar` for the other kinds and where the first reader refuses; all are
// started directly (no command processor). Nothing is written to the file
// area: the archive and its time stamp stay as they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/own_way.h"

// The most bytes of a description that are read.
constexpr std::size_t maxDescriptionBytes = 64 * 1024;

struct MemberDescription {
  enum class Result {
    Found,          // `lines` holds the description
    NoDescription,  // an archive without a description file that holds text
    NotAnArchive,   // a file the lister does not take for an archive
    Unreadable,     // an archive the lister or unpacker could not read
    ReaderMissing,  // lsar or unar is not on PATH
    TimedOut,       // lsar or unar (`program`) ran longer than its time limit
  };
  Result result = Result::NoDescription;
  std::vector<std::string> lines;  // as descriptionLines gives them
  std::string program;             // the program that timed out
  std::string reason;              // why the reader that tried last could not read it
};

// Reads the description of the archive `name` (a file of the current
// directory, by its exact name): the first member at the top level named
// FILE_ID.DIZ, letter case ignored, whose first 64 KB hold any text, else
// the first such DESC.SDI, else FILE_ID.ANS. lsar and unar run under the time limit, each
// stopped with what it started when it runs longer.
// The archive's kind is read from its first bytes: ARJ archives go to arj,
// ARC and PAK archives to nomarch, else arc, each started directly on a
// private copy in the workspace's private directory; then, where those
// refused or are missing, and for every other kind, to lsar and unar
// (unless `lsarAvailable` is false). The reason is that of the reader that
// tried last.
MemberDescription readMemberDescription(const std::string& name, OwnWorkspace& workspace,
                                        bool lsarAvailable = true);

// The lines of a description as a record can hold them: the text ends at a
// Ctrl-Z (a SAUCE record behind it goes with it, as does one that ends a
// text without a Ctrl-Z); lines end in CR LF, LF or CR; ANSI sequences
// (ESC [ ... final byte, the colour codes among them) and pipe colour codes
// ("|00" to "|23") are dropped whole; other control bytes but tab become
// blanks; the box-drawing characters of code page 437 (0xB0 to 0xDF, or
// their UTF-8 forms in a text that is all UTF-8) that frame a line are
// taken off it with the blanks among them, so that a line made only of
// them goes; trailing blanks and tabs are cut, and lines that are then
// empty left out. Every other byte is kept as written.
std::vector<std::string> descriptionLines(std::string_view bytes);

// How an imported record is written: with the file's size and date behind
// its name (the full form) or without them (the FILES.BBS form), and what
// its continuation lines begin with.
struct RecordShape {
  bool sizeAndDate = true;
  std::string continuationIndent = "     ";
};

// The record for a file of that name, size and DOS date word that holds the
// description lines: "NAME SIZE MM-DD-YY first line" (or "NAME first line"),
// then each further line as a continuation line behind the indent. A line too long for one
// line of the list (198 bytes) goes on in further continuation lines, cut at
// a blank where there is one. Empty when there are no lines.
std::vector<std::string> importedRecord(const std::string& name, std::uint64_t size,
                                        std::uint16_t dosDate,
                                        const std::vector<std::string>& lines,
                                        const RecordShape& shape = {});
