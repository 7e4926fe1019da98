// The archive kinds, one row each. Everything the run knows of a kind is
// read from its row: the extension that names it, the command lines of its
// archiver on PATH with the streams that the program feeds and gathers for
// them and the statuses that mean success, how its listing becomes the text
// that the record search reads, the base names its archiver would misread,
// and the program's own way with it: its format (archive/formats/), or the
// program that is started for it. Adding a kind is adding a row and, for a
// kind the program reads itself, its format.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

struct ArchiveFormat;

// What the archiver is given of the record.
enum class CommentInput {
  Whole,             // "comment" whole: an empty line, then the record
  WithoutEmptyLine,  // the record alone
};

// How what the listing command writes becomes the listing that is searched
// (what the fixed line leaves in "labelist").
enum class ListingRoute {
  Direct,          // as it is
  ThroughComment,  // converted, as from "comment": its first line dropped, and
                   // two columns of every piece of at most 199 characters
};

// A command line of the archivers on PATH as the fixed DOS line has it, the
// base name standing between `command` and `words`. Its redirections are no
// longer left to the command processor: the program feeds the archiver's
// standard input what the file after '<' would hold and gathers what it
// writes, so that no file of the work directory is opened by name for it.
// The line shown (the dry run, the failure line) is the fixed one whole.
struct FixedLine {
  std::string_view command;  // "pkzip -z "
  std::string_view words;    // after the base name, or empty: " -zcomment"
  std::string_view input;    // the file shown after '<', or empty for none
  std::string_view output;   // the file shown after '>'
};

// Base names the archiver takes for something other than its archive, so
// that they cannot stand in its command line however they are quoted.
struct Misreadings {
  std::string_view leading;   // a first character it reads as a switch or a list file
  std::string_view anywhere;  // characters it expands to other archives
};

struct ArchiveKind {
  std::string_view extension;  // compared without regard to letter case
  // The command lines of the outside way.
  FixedLine commentLine;
  FixedLine listingLine;
  std::uint32_t successStatuses;  // bit N: exit status N means success
  CommentInput commentInput;
  // The archiver opens "comment" by its name (ARJ's -zcomment, PAK's
  // "@comment"), so that on the outside way the file is written beside the
  // archive's private copy for the comment command.
  bool opensCommentByName;
  // What the comment command's standard input holds where that is no form
  // of the record ("@comment" for PAK), in DOS text; empty where it is the
  // record as `commentInput` says.
  std::string_view inputText;
  ListingRoute listingRoute;
  Misreadings misreadings;
  // The program's own way with the kind: its format, read and written in
  // the program itself; or, where it has none, the program named here,
  // started directly on a private copy of the archive (see own_way.h).
  const ArchiveFormat* format;
  std::string_view program;
};

// The bits of `successStatuses` for a list of statuses (each 0 to 31).
constexpr std::uint32_t statusesOf(std::initializer_list<int> statuses) {
  std::uint32_t bits = 0;
  for (const int status : statuses)
    bits |= std::uint32_t{1} << status;
  return bits;
}

inline bool meansSuccess(const ArchiveKind& kind, int status) {
  return status >= 0 && status < 32 && (kind.successStatuses & (std::uint32_t{1} << status)) != 0;
}

// The kind that a file's name gives by its extension (the part after its
// last dot); none for a name that is no archive of a known kind.
const ArchiveKind* kindOf(const std::string& name);

// The file that an archiver opens by name for the comment (see
// `opensCommentByName`).
constexpr std::string_view commentFileName = "comment";

// The fixed line whole, redirections included, as it is shown; and the line
// that the command processor is given, without them.
std::string shownLine(const FixedLine& line, const std::string& word);
std::string commandLine(const FixedLine& line, const std::string& word);
